#include "ViewHarness.h"
#include "ViewLooks.h"
#include "platform/DesktopPicture.h"
#include "support/AppModelFixture.h"
#include "support/ChildTestRun.h"
#include "support/PngFile.h"
#include "support/Fixtures.h"
#include "ui/AppStorage.h"
#include "sampling/ScreenState.h"
#include "support/TempDir.h"
#include "ui/BundleImages.h"
#include "ui/ReadableColour.h"
#include "ui/WallpaperTheme.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QQmlContext>
#include <QQuickItem>
#include <algorithm>
#include <cmath>
#include <deque>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

using namespace tavimo;
using Sample = WallpaperTheme::Sample;
using namespace tavimo::test::png;

namespace {

class FakePicture final : public DesktopPicture {
public:
    std::optional<Picture> current(bool) override { return picture; }
    std::optional<Picture> picture;
};

// Background work waits until the test runs it; main-thread work runs at once.
struct Fixture {
    test::TempDir dir;
    FakePicture picture;
    ScreenState screen;
    bool hasScreen = true;
    bool dark = true;
    std::deque<std::function<void()>> jobs;
    int jobsQueued = 0;

    std::unique_ptr<WallpaperTheme> make() {
        dispatch::Queues queues;
        queues.background = [this](std::function<void()> work) {
            ++jobsQueued;
            jobs.push_back(std::move(work));
        };
        queues.main = [](QObject*, std::function<void()> work) { work(); };
        return std::make_unique<WallpaperTheme>(
            WallpaperTheme::Deps{&picture, &screen, [this] { return hasScreen; }, [this] { return dark; }, queues, false});
    }
    void runLast() {
        auto job = std::move(jobs.back());
        jobs.pop_back();
        job();
    }
    void runAll() {
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
    }
    QString image(const QString& name, QColor topRight, QColor rest = Qt::black) {
        QImage img(400, 200, QImage::Format_RGB32);
        img.fill(rest);
        QPainter(&img).fillRect(200, 0, 200, 100, topRight);
        const QString path = dir.file(name);
        img.save(path);
        return path;
    }
};

// The views in these tests never read the desktop of the machine that runs them: the
// shared theme is one without a desktop picture, so the panel keeps its plain look.
WallpaperTheme* quietTheme() {
    static WallpaperTheme* theme =
        new WallpaperTheme(WallpaperTheme::Deps{nullptr, nullptr, {}, [] { return false; }, {}, false});
    return theme;
}

class QuietDesktop final : public ::testing::Environment {
public:
    void SetUp() override { WallpaperTheme::setShared(quietTheme()); }
};
const auto* const quietDesktop = ::testing::AddGlobalTestEnvironment(new QuietDesktop);

QColor rgb(const Sample& s) { return QColor::fromRgbF(float(s[0]), float(s[1]), float(s[2])); }

void expectNear(const Sample& got, const Sample& want, double tolerance) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "channel " << i;
}

} // namespace

TEST(WallpaperTheme, DeriveMixesUntilTextReads) {
    struct Case {
        Sample sample;
        bool dark;
        Sample want;
    };
    const Case cases[] = {
        {{0, 0, 0}, true, {0, 0, 0}},               // mix 0.5, contrast 21
        {{1, 1, 1}, true, {0.25, 0.25, 0.25}},      // mix 0.75
        {{0.5, 0.5, 0.5}, true, {0.25, 0.25, 0.25}}, // mix 0.5
        {{0.3, 0.5, 1.0}, true, {0.135, 0.225, 0.45}}, // blue misses at 0.5, passes at 0.55
        {{1, 1, 1}, false, {1, 1, 1}},              // mix 0.7
        {{0, 0, 0}, false, {0.75, 0.75, 0.75}},     // about 9.96 at 0.7, passes at 0.75
        {{0.5, 0.5, 0.5}, false, {0.85, 0.85, 0.85}},
    };
    for (const Case& c : cases) {
        const WallpaperTheme::Derived d = WallpaperTheme::derive(c.sample, c.dark);
        expectNear(d.colour, c.want, 1e-9);
        EXPECT_EQ(d.dark, c.dark);
    }
}

TEST(WallpaperTheme, SamplesTheTopRightQuarter) {
    Fixture f;
    const QString png = f.image(QStringLiteral("q.png"), QColor(255, 0, 0));
    const auto sample = WallpaperTheme::sampleTopRight(png);
    ASSERT_TRUE(sample);
    expectNear(*sample, {1, 0, 0}, 0.02);
    // Four quadrants of different colours: only the top right counts.
    QImage img(640, 480, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, 320, 240, Qt::white);
    p.fillRect(320, 0, 320, 240, QColor(0, 0, 255));
    p.fillRect(0, 240, 320, 240, Qt::green);
    p.fillRect(320, 240, 320, 240, Qt::black);
    p.end();
    const QString four = f.dir.file(QStringLiteral("four.jpg"));
    ASSERT_TRUE(img.save(four, "JPEG", 95));
    const auto blue = WallpaperTheme::sampleTopRight(four);
    ASSERT_TRUE(blue);
    expectNear(*blue, {0, 0, 1}, 0.1);
    EXPECT_FALSE(WallpaperTheme::sampleTopRight(f.dir.write(QStringLiteral("bad.jpg"), "not a picture")));
    EXPECT_FALSE(WallpaperTheme::sampleTopRight(f.dir.file(QStringLiteral("missing.png"))));
}

// Pictures saved with a colour table or without colour channels: the colour is the
// one the table or the grey level stands for, whatever size the picture has. Past
// 33.5 million pixels Qt's own reader refuses such pictures whole (it counts four bytes
// a pixel), where the same picture in full colour samples.
TEST(WallpaperTheme, SamplesPalettedAndGreyPictures) {
    Fixture f;
    const QRgb blue = qRgb(0, 60, 136);
    struct Case {
        const char* name;
        QImage::Format format;
        QSize size;
        QRgb colour;  // the top-right quarter's; the rest is black (none for alpha alone)
        Sample want;
    };
    const Case cases[] = {
        {"mono.png", QImage::Format_Mono, {400, 200}, blue, {0, 60 / 255.0, 136 / 255.0}},
        {"mono-small.png", QImage::Format_MonoLSB, {40, 20}, blue, {0, 60 / 255.0, 136 / 255.0}},
        {"mono-large.png", QImage::Format_Mono, {6000, 6000}, blue, {0, 60 / 255.0, 136 / 255.0}},
        {"mono-white-large.png", QImage::Format_Mono, {6000, 6000}, qRgb(255, 255, 255), {1, 1, 1}},
        {"indexed.png", QImage::Format_Indexed8, {400, 200}, blue, {0, 60 / 255.0, 136 / 255.0}},
        {"indexed-large.png", QImage::Format_Indexed8, {6000, 6000}, blue, {0, 60 / 255.0, 136 / 255.0}},
        {"grey.png", QImage::Format_Grayscale8, {400, 200}, qRgb(136, 136, 136), {136 / 255.0, 136 / 255.0, 136 / 255.0}},
        {"grey-large.png", QImage::Format_Grayscale8, {6000, 6000}, qRgb(136, 136, 136),
         {136 / 255.0, 136 / 255.0, 136 / 255.0}},
        {"grey-large.jpg", QImage::Format_Grayscale8, {6000, 6000}, qRgb(136, 136, 136),
         {136 / 255.0, 136 / 255.0, 136 / 255.0}},
        {"alpha.png", QImage::Format_Alpha8, {400, 200}, qRgb(0, 0, 0), {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img(c.size, c.format);
        const int half = c.size.width() / 2;
        if (c.format == QImage::Format_Grayscale8 || c.format == QImage::Format_Alpha8) {
            img.fill(QColor(0, 0, 0, 0));
            const uchar level = c.format == QImage::Format_Grayscale8 ? uchar(qGray(c.colour)) : 255;
            for (int y = 0; y < c.size.height() / 2; ++y) std::fill_n(img.scanLine(y) + half, half, level);
        } else {
            img.setColorCount(2);
            img.setColor(0, qRgb(0, 0, 0));
            img.setColor(1, c.colour);
            img.fill(0);
            for (int y = 0; y < c.size.height() / 2; ++y)
                for (int x = half; x < c.size.width(); ++x) img.setPixel(x, y, 1);
        }
        const QString path = f.dir.file(QString::fromLatin1(c.name));
        ASSERT_TRUE(img.save(path));
        const auto sample = WallpaperTheme::sampleTopRight(path);
        ASSERT_TRUE(sample);
        expectNear(*sample, c.want, 0.02);
    }
}

// An interlaced picture with a colour table (made with ImageMagick): each pass's pixels
// count where they stand.
TEST(WallpaperTheme, SamplesAnInterlacedPalettedPicture) {
    const QString path = QStringLiteral(TAVIMO_TEST_FIXTURES "/pictures/interlaced-two-colours.png");
    ASSERT_TRUE(QFile::exists(path));
    const auto sample = WallpaperTheme::sampleTopRight(path);
    ASSERT_TRUE(sample);
    expectNear(*sample, {0, 60 / 255.0, 136 / 255.0}, 0.02);
}

TEST(WallpaperTheme, FollowsThePicturesOrientation) {
    Fixture f;
    // Stored upright with red top left; the file says "turn 90° clockwise", which puts red top right.
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter(&img).fillRect(0, 0, 150, 100, Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buffer, "JPEG", 95));
    // An Exif segment with one tag, orientation 6 (turn 90° clockwise), right after the start marker.
    const char exif[] = "\xFF\xE1\x00\x22" "Exif\0\0" "MM\x00\x2A\x00\x00\x00\x08"
                        "\x00\x01" "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00" "\x00\x00\x00\x00";
    jpeg.insert(2, QByteArray(exif, sizeof(exif) - 1));
    const QString path = f.dir.write(QStringLiteral("rotated.jpg"), jpeg);
    QImageReader check(path);
    check.setAutoTransform(true);
    ASSERT_EQ(check.read().width(), 200) << "the orientation was not read";
    const auto sample = WallpaperTheme::sampleTopRight(path);
    ASSERT_TRUE(sample);
    expectNear(*sample, {1, 0, 0}, 0.1);
}

namespace {

// The sampling of the test runs again in a child test program whose fresh memory is
// never zero (glibc fills each allocation with a byte of its own) and whose address space
// ends at 512 MB: a value no library wrote is not zero there, and a flood of memory ends
// the run.
bool sampledInAHostileProcess() {
    if (test::inChildTestRun()) return false;
    test::runInChildTest({QStringLiteral("/usr/bin/prlimit"), QStringLiteral("--as=536870912"), QStringLiteral("--"),
                          QStringLiteral("/usr/bin/env"), QStringLiteral("MALLOC_PERTURB_=165")});
    return true;
}

// The peak resident memory of this process so far, in kilobytes.
long peakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

const Sample kRust{143 / 255.0, 64 / 255.0, 32 / 255.0};

} // namespace

// A JPEG whose header the decoder cannot read (its scan before its frame header) gives no
// colour and ends nothing, whatever fresh memory holds.
TEST(WallpaperThemeFiles, ADamagedJpegGivesNoColour) {
    if (sampledInAHostileProcess()) return;
    Fixture f;
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(QColor(143, 64, 32));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buffer, "JPEG", 90));
    // Drop the frame header (SOF0: FF C0 and its length).
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    const int length = (uchar(jpeg[frame + 2]) << 8) | uchar(jpeg[frame + 3]);
    jpeg.remove(frame, 2 + length);
    EXPECT_FALSE(WallpaperTheme::sampleTopRight(f.dir.write(QStringLiteral("damaged.jpg"), jpeg)));
    EXPECT_FALSE(WallpaperTheme::sampleTopRight(f.dir.write(QStringLiteral("start-only.jpg"), QByteArray("\xFF\xD8", 2))));
}

// A small picture that carries many compressed comments or colour profiles, each
// inflating to 7.9 MB (some 390 KB of file in all): sampled at its colour, in a few
// megabytes, since none of them is inflated beyond the one profile's bound.
TEST(WallpaperThemeFiles, CommentsAndProfilesAreNotInflated) {
    if (sampledInAHostileProcess()) return;
    Fixture f;
    const QByteArray many = zlibStream(QByteArray(7900000, 'a'));
    QByteArray profile(132, '\0');  // a profile header that names 7.9 MB and no tags
    for (const auto& [at, text] : {std::pair{4, "none"}, {12, "mntr"}, {16, "RGB "}, {20, "XYZ "}, {36, "acsp"}})
        profile.replace(at, 4, text, 4);
    profile.replace(0, 4, QByteArray::fromHex("00788B60"));
    const QByteArray manyProfile = zlibStream(profile + QByteArray(7900000 - 132, '\0'));
    struct Case {
        const char* name;
        QByteArray file;
    };
    const Case cases[] = {
        {"comments", commentPicture()},
        {"international comments", rustPictureWith([&](int i) {
             return pngChunk("iTXt", "Comment" + QByteArray::number(i) + QByteArray("\0\1\0\0\0", 5) + many);
         })},
        {"colour profiles", rustPictureWith([&](int i) {
             return pngChunk("iCCP", "ICC" + QByteArray::number(i) + QByteArray(2, '\0') + manyProfile);
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = f.dir.write(QStringLiteral("many.png"), c.file);
        const long before = peakKilobytes();
        const auto sample = WallpaperTheme::sampleTopRight(path);
        ASSERT_TRUE(sample);
        expectNear(*sample, kRust, 0.01);
        EXPECT_LT(peakKilobytes() - before, 64 * 1024) << "kilobytes more at the peak";
    }
}

// Pictures with a transparent colour (at 8 and 16 bits, the key another colour or the
// picture's own) and with a colour profile sample at their own colour, whatever fresh
// memory holds.
TEST(WallpaperThemeFiles, EveryPngSamplesAtItsOwnColour) {
    if (sampledInAHostileProcess()) return;
    Fixture f;
    QImage p3(64, 64, QImage::Format_RGB32);
    p3.fill(QColor(143, 64, 32));
    p3.setColorSpace(QColorSpace::DisplayP3);
    const QString p3Path = f.dir.file(QStringLiteral("p3.png"));
    ASSERT_TRUE(p3.save(p3Path));
    const QColor p3InSrgb = QColorSpace(QColorSpace::DisplayP3).transformationToColorSpace(QColorSpace::SRgb).map(QColor(143, 64, 32));
    struct Case {
        const char* name;
        QByteArray file;
        Sample want;
    };
    const Case cases[] = {
        {"16-bit colour, another colour transparent",
         pngFile(8, 8, 16, 2, pngRow(8, {143, 64, 32}, 16), pngChunk("tRNS", uint16s({0, 0, 65535}))), kRust},
        {"16-bit colour, its colour transparent",
         pngFile(8, 8, 16, 2, pngRow(8, {143, 64, 32}, 16), pngChunk("tRNS", uint16s({143 * 257, 64 * 257, 32 * 257}))),
         {0, 0, 0}},
        {"8-bit colour, another colour transparent",
         pngFile(8, 8, 8, 2, pngRow(8, {143, 64, 32}), pngChunk("tRNS", uint16s({0, 0, 255}))), kRust},
        {"16-bit grey, another grey transparent", pngFile(8, 8, 16, 0, pngRow(8, {136}, 16), pngChunk("tRNS", uint16s({0}))),
         {136 / 255.0, 136 / 255.0, 136 / 255.0}},
        {"16-bit colour with alpha", pngFile(8, 8, 16, 6, pngRow(8, {143, 64, 32, 255}, 16)), kRust},
        {"16-bit colour, half transparent", pngFile(8, 8, 16, 6, pngRow(8, {143, 64, 32, 128}, 16)),
         {kRust[0] * 128 / 255, kRust[1] * 128 / 255, kRust[2] * 128 / 255}},
        {"Display P3 with its profile", {}, {p3InSrgb.redF(), p3InSrgb.greenF(), p3InSrgb.blueF()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.file.isEmpty() ? p3Path : f.dir.write(QStringLiteral("keyed.png"), c.file);
        const auto sample = WallpaperTheme::sampleTopRight(path);
        ASSERT_TRUE(sample);
        expectNear(*sample, c.want, 0.01);
    }
}

namespace {

// What the process writes to its standard error while `work` runs.
QByteArray standardErrorOf(const std::function<void()>& work) {
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    if (!capture) return "no file to capture into";
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(::fileno(capture), STDERR_FILENO);
    work();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    QByteArray written;
    std::rewind(capture);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, capture)) > 0;) written.append(buffer, qsizetype(n));
    std::fclose(capture);
    return written;
}

} // namespace

// Damaged PNGs of every kind give no colour and write nothing to the terminal.
TEST(WallpaperThemeFiles, DamagedPngsStayQuiet) {
    Fixture f;
    const QByteArray grey = pngFile(8, 8, 8, 0, pngRow(8, {136}));
    const QByteArray colour = pngFile(8, 8, 8, 2, pngRow(8, {143, 64, 32}));
    QByteArray badPixels = colour;
    const qsizetype idat = badPixels.indexOf("IDAT");
    badPixels[idat + 6] = char(~badPixels[idat + 6]);  // inside the compressed pixels; the check sum no longer matches
    QByteArray badGrey = grey;
    badGrey[grey.indexOf("IDAT") + 6] = char(~badGrey[grey.indexOf("IDAT") + 6]);
    const QByteArray cases[] = {grey.left(grey.indexOf("IDAT") + 10), colour.left(colour.indexOf("IDAT") + 10), badPixels,
                                badGrey, colour.left(20)};
    for (const QByteArray& file : cases) {
        SCOPED_TRACE(file.toHex().left(120).toStdString());
        const QString path = f.dir.write(QStringLiteral("damaged.png"), file);
        std::optional<Sample> sample;
        const QByteArray written = standardErrorOf([&] { sample = WallpaperTheme::sampleTopRight(path); });
        EXPECT_FALSE(sample);
        EXPECT_EQ(written.toStdString(), "");
    }
}

TEST(WallpaperTheme, SamplesOnlyWhenThePictureChanges) {
    Fixture f;
    const QString path = f.image(QStringLiteral("a.png"), Qt::white);
    f.picture.picture = DesktopPicture::Picture{path, std::nullopt};
    auto theme = f.make();
    f.runAll();
    ASSERT_TRUE(theme->background());
    EXPECT_EQ(*theme->background(), rgb({0.25, 0.25, 0.25}));
    EXPECT_TRUE(theme->lastKey().startsWith(path));
    EXPECT_GT(theme->lastKey().size(), path.size());
    // Unchanged: only the look-up, no sampling.
    f.jobsQueued = 0;
    theme->refresh();
    f.runAll();
    EXPECT_EQ(f.jobsQueued, 1);
    // Rewritten in place with a new time: sampled again.
    f.image(QStringLiteral("a.png"), Qt::black);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime);
    file.close();
    f.jobsQueued = 0;
    theme->refresh();
    f.runAll();
    EXPECT_EQ(f.jobsQueued, 2);
    EXPECT_EQ(*theme->background(), rgb({0, 0, 0}));
}

TEST(WallpaperTheme, FallsBackToTheFillColourThenToNothing) {
    Fixture f;
    const QString missing = f.dir.file(QStringLiteral("gone.jpg"));
    f.picture.picture = DesktopPicture::Picture{missing, Sample{1, 1, 1}};
    auto theme = f.make();
    f.runAll();
    // No readable date: the key is the path alone, and the fill colour is the sample.
    EXPECT_EQ(theme->lastKey(), missing);
    ASSERT_TRUE(theme->background());
    EXPECT_EQ(*theme->background(), rgb({0.25, 0.25, 0.25}));
    // Once sampled, the same path is not sampled again even though it gave only the fill.
    f.jobsQueued = 0;
    theme->refresh();
    f.runAll();
    EXPECT_EQ(f.jobsQueued, 1);
    // Neither a picture nor a fill colour: cleared.
    f.picture.picture = DesktopPicture::Picture{f.dir.file(QStringLiteral("other.jpg")), std::nullopt};
    theme->refresh();
    f.runAll();
    EXPECT_FALSE(theme->background());
}

TEST(WallpaperTheme, ScreenAndPictureStates) {
    Fixture f;
    f.picture.picture = DesktopPicture::Picture{f.image(QStringLiteral("a.png"), Qt::black), std::nullopt};
    auto theme = f.make();
    f.runAll();
    ASSERT_TRUE(theme->background());
    // Idle screen: nothing happens, even with a new picture.
    f.screen.screenSaverDidStart();
    f.picture.picture->path = f.image(QStringLiteral("b.png"), Qt::white);
    f.jobsQueued = 0;
    theme->refresh();
    EXPECT_EQ(f.jobsQueued, 0);
    EXPECT_EQ(*theme->background(), rgb({0, 0, 0}));
    f.screen.screenSaverDidStop();
    // No desktop picture, then no screen: cleared.
    f.picture.picture.reset();
    theme->refresh();
    f.runAll();
    EXPECT_FALSE(theme->background());
    f.picture.picture = DesktopPicture::Picture{f.dir.file(QStringLiteral("b.png")), std::nullopt};
    theme->refresh();
    f.runAll();
    ASSERT_TRUE(theme->background());
    f.hasScreen = false;
    theme->refresh();
    EXPECT_FALSE(theme->background());
}

TEST(WallpaperTheme, AStaleSampleDoesNotOverwriteTheNewPicture) {
    Fixture f;
    const QString white = f.image(QStringLiteral("w.png"), Qt::white);
    const QString black = f.image(QStringLiteral("k.png"), Qt::black);
    f.picture.picture = DesktopPicture::Picture{white, std::nullopt};
    auto theme = f.make();
    f.runLast();  // the look-up of the white picture; its sampling waits
    f.picture.picture->path = black;
    theme->refresh();
    f.runLast();  // the look-up of the black one
    f.runLast();  // the black sampling finishes first
    f.runAll();       // then the white one, now stale
    ASSERT_TRUE(theme->background());
    EXPECT_EQ(*theme->background(), rgb({0, 0, 0}));
}

TEST(WallpaperTheme, AppearanceSwitchRederivesWithoutSampling) {
    Fixture f;
    auto theme = f.make();
    f.runAll();
    theme->reapply();  // no sample yet: nothing
    EXPECT_FALSE(theme->background());
    theme->apply(Sample{0.5, 0.5, 0.5});
    EXPECT_TRUE(theme->isDark());
    f.dark = false;
    f.jobsQueued = 0;
    theme->reapply();
    EXPECT_EQ(f.jobsQueued, 0);
    EXPECT_FALSE(theme->isDark());
    EXPECT_EQ(*theme->background(), rgb({0.85, 0.85, 0.85}));
    theme->apply(std::nullopt);
    EXPECT_FALSE(theme->background());
    EXPECT_FALSE(theme->isDark());  // kept
}

namespace {

// The menu-bar panel loaded over a desktop picture of `topRight`'s colour on a desktop of
// the given appearance, the app's palette dark or light, the bundle's pictures from
// `bundleFolder` where one is given. The shared objects go back to the quiet ones,
// however the test ends.
struct MatchedPanel {
    test::AppModelFixture app;
    std::unique_ptr<AppModel> model = app.make();
    Fixture f;
    std::unique_ptr<WallpaperTheme> theme;
    std::unique_ptr<BundleImages> bundle;
    std::unique_ptr<test::ViewHarness> h;

    MatchedPanel(QColor topRight, bool darkDesktop, bool darkPalette, bool geek = false, const QString& bundleFolder = {}) {
        Defaults::setShared(&app.defaults);
        AppStorage::shared().setGeekMode(geek);
        f.dark = darkDesktop;
        f.picture.picture = DesktopPicture::Picture{f.image(QStringLiteral("desk.png"), topRight), std::nullopt};
        theme = f.make();
        f.runAll();
        WallpaperTheme::setShared(theme.get());
        if (!bundleFolder.isEmpty()) {
            bundle = std::make_unique<BundleImages>(bundleFolder);
            BundleImages::setShared(bundle.get());
        }
        test::ViewHarness::setDark(darkPalette);
    }
    ~MatchedPanel() {
        h.reset();
        BundleImages::setShared(nullptr);
        WallpaperTheme::setShared(quietTheme());
        AppStorage::shared().setGeekMode(false);
        Defaults::setShared(nullptr);
        test::ViewHarness::setDark(false);
    }
    // The panel, drawn once; null when it did not load (the harness's warnings say why).
    QQuickItem* load() {
        h = std::make_unique<test::ViewHarness>();
        h->engine().rootContext()->setContextProperty(QStringLiteral("appModel"), model.get());
        QQuickItem* root = h->load(QStringLiteral("MenuPanel.qml"));
        if (root) test::settleFrame(*h);
        return root;
    }
};

} // namespace

// The panel filled with the colour of a dark and of a light desktop picture, in every look.
TEST(WallpaperThemeViews, PanelTakesTheDesktopColour) {
    for (const test::Look look : test::kLooks) {
        for (const bool darkPicture : {true, false}) {
            // A deep blue sky or a pale sand in the top right.
            MatchedPanel p(darkPicture ? QColor(20, 40, 110) : QColor(235, 215, 170), look.dark, look.dark, look.geek);
            ASSERT_TRUE(p.theme->background());
            ASSERT_NE(p.load(), nullptr) << p.h->warnings().join('\n').toStdString();
            EXPECT_TRUE(p.h->warnings().isEmpty()) << p.h->warnings().join('\n').toStdString();
            EXPECT_EQ(p.h->root()->property("color").value<QColor>(), *p.theme->background());
            EXPECT_FALSE(QImage(p.h->screenshot(QStringLiteral("MenuPanel-desktop-") +
                                                (darkPicture ? QStringLiteral("dark") : QStringLiteral("light")) +
                                                QStringLiteral("picture") + look.suffix()))
                             .isNull());
        }
    }
}

namespace {

double contrast(const QColor& a, const QColor& b) { return contrastRatio(a, b); }

// A colour with some transparency as it shows over `under`.
QColor over(const QColor& top, const QColor& under) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)), float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}

} // namespace

// Matched to the desktop picture, the panel draws its text and its wordmark picture in the
// scheme the picture's colour was made for (the desktop's), whatever scheme the app's own
// palette has: a light picture on a dark desktop and a dark picture on a light desktop,
// each with the app's palette the other way round and the same way.
TEST(WallpaperThemeViews, TextAndWordmarkReadOnTheDesktopColour) {
    struct Case {
        bool lightPicture;
        bool darkDesktop;
        bool darkPalette;
    };
    const Case cases[] = {{true, true, false}, {false, false, true}, {true, true, true}, {false, false, false}};
    test::TempDir art;
    // A wordmark drawn in dark grey on a clear ground: shown as it is, it would vanish on a dark panel.
    QImage wordmark(120, 40, QImage::Format_ARGB32);
    wordmark.fill(Qt::transparent);
    QPainter(&wordmark).fillRect(10, 10, 100, 20, QColor(40, 40, 40));
    ASSERT_TRUE(wordmark.save(art.file(QStringLiteral("Wordmark.png"))));
    for (const Case& c : cases) {
        for (const bool withWordmark : {false, true}) {
            const std::string trace = std::string(c.lightPicture ? "light" : "dark") + " picture, " +
                                      (c.darkDesktop ? "dark" : "light") + " desktop, " +
                                      (c.darkPalette ? "dark" : "light") + " app palette" +
                                      (withWordmark ? ", wordmark picture" : "");
            SCOPED_TRACE(trace);
            test::TempDir noArt;
            MatchedPanel p(c.lightPicture ? QColor(235, 215, 170) : QColor(20, 40, 110), c.darkDesktop, c.darkPalette, false,
                           withWordmark ? art.path() : noArt.path());
            ASSERT_TRUE(p.theme->background());
            ASSERT_EQ(p.theme->isDark(), c.darkDesktop);
            const QColor background = *p.theme->background();
            ASSERT_NE(p.load(), nullptr) << p.h->warnings().join('\n').toStdString();
            test::ViewHarness& h = *p.h;
            EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
            ASSERT_EQ(h.root()->property("color").value<QColor>(), background);
            const QImage shot(h.screenshot(QStringLiteral("MenuPanel-scheme-") +
                                           (c.lightPicture ? QStringLiteral("lightpicture-") : QStringLiteral("darkpicture-")) +
                                           (c.darkDesktop ? QStringLiteral("darkdesktop-") : QStringLiteral("lightdesktop-")) +
                                           (c.darkPalette ? QStringLiteral("darkapp") : QStringLiteral("lightapp")) +
                                           (withWordmark ? QStringLiteral("-wordmark") : QString())));
            // The footer's Mac label, in the secondary colour (the primary one at 55 %).
            QQuickItem* mac = h.findObject(QStringLiteral("macLabel"));
            ASSERT_NE(mac, nullptr);
            EXPECT_GE(contrast(over(mac->property("color").value<QColor>(), background), background), 3);
            if (!withWordmark) {
                QQuickItem* title = h.findText(QStringLiteral("Tavimo"));
                ASSERT_NE(title, nullptr);
                EXPECT_GE(contrast(title->property("color").value<QColor>(), background), 7);
            } else {
                EXPECT_EQ(h.findText(QStringLiteral("Tavimo")), nullptr) << "the picture stands in for the text";
                QQuickItem* mark = h.findObject(QStringLiteral("wordmarkImage"));
                ASSERT_NE(mark, nullptr);
                ASSERT_GT(mark->width(), 0);
                // The middle of the wordmark's bar, as drawn.
                const QPointF middle = mark->mapToScene(QPointF(mark->width() / 2, mark->height() / 2));
                EXPECT_GE(contrast(shot.pixelColor(middle.toPoint()), background), 7);
            }
        }
    }
}

namespace {

// Every coloured label the panel shows of the stage tabs and the Geek chip.
void collectShownTitles(QQuickItem* item, std::vector<QQuickItem*>& out) {
    if (!item->isVisible()) return;
    if (item->objectName() == QLatin1String("stageTitle")) out.push_back(item);
    for (QQuickItem* child : item->childItems()) collectShownTitles(child, out);
}

} // namespace

// On the background matched to a light and to a dark desktop picture, in the light and
// the dark scheme, the stage tabs' titles and the Geek chip's read at 3:1 or more on the
// pixels drawn, lit or not; a stage colour that reads there is kept as it is.
TEST(WallpaperThemeViews, ColouredLabelsReadOnTheDesktopColour) {
    for (const bool darkDesktop : {false, true})
        for (const bool lightPicture : {true, false})
            for (const bool geek : {false, true}) {
                const std::string trace = std::string(lightPicture ? "light" : "dark") + " picture, " +
                                          (darkDesktop ? "dark" : "light") + " scheme" + (geek ? ", Geek" : ", Simple");
                SCOPED_TRACE(trace);
                MatchedPanel p(lightPicture ? QColor(235, 215, 170) : QColor(20, 40, 110), darkDesktop, darkDesktop, geek);
                ASSERT_NE(p.load(), nullptr) << p.h->warnings().join('\n').toStdString();
                const QImage shot(p.h->screenshot(QStringLiteral("MenuPanel-labels-") +
                                                  (lightPicture ? QStringLiteral("lightpicture-") : QStringLiteral("darkpicture-")) +
                                                  (darkDesktop ? QStringLiteral("dark") : QStringLiteral("light")) +
                                                  (geek ? QStringLiteral("-geek") : QString())));
                ASSERT_FALSE(shot.isNull());
                std::vector<QQuickItem*> titles;
                collectShownTitles(p.h->root(), titles);
                ASSERT_EQ(titles.size(), 5u) << "four tabs and the Geek chip";
                for (QQuickItem* title : titles) {
                    const QString text = title->property("text").toString();
                    SCOPED_TRACE(text.toStdString());
                    const QRectF box = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
                    EXPECT_GE(test::drawnContrast(shot, box), 3);
                    // The card's own colour, kept wherever it reads on the card.
                    QQuickItem* card = title;
                    while (card && !card->property("labelGround").isValid()) card = card->parentItem();
                    ASSERT_NE(card, nullptr);
                    const QColor own = card->property("color").value<QColor>();
                    if (contrastRatio(own, card->property("labelGround").value<QColor>()) >= 3) {
                        EXPECT_EQ(title->property("color").value<QColor>().rgba(), own.rgba());
                    }
                }
                EXPECT_TRUE(p.h->warnings().isEmpty()) << p.h->warnings().join('\n').toStdString();
            }
}

// The panel's controls follow the system's palette through its changes, both when the
// panel never left the system's scheme and after it drew in the desktop picture's.
TEST(WallpaperThemeViews, ControlsFollowTheSystemPalette) {
    struct Case {
        bool matchedFirst;
        bool darkDesktop;  // the scheme the matched panel draws in; the app's palette starts light
    };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(std::string(c.matchedFirst ? "matched first" : "never matched") + ", " +
                     (c.darkDesktop ? "dark" : "light") + " desktop");
        MatchedPanel p(QColor(235, 215, 170), c.darkDesktop, false);
        AppStorage::shared().setMatchDesktopBackground(c.matchedFirst);
        ASSERT_NE(p.load(), nullptr) << p.h->warnings().join('\n').toStdString();
        auto* palette = p.h->root()->property("palette").value<QObject*>();
        ASSERT_NE(palette, nullptr);
        if (c.matchedFirst) {
            EXPECT_EQ(palette->property("windowText").value<QColor>(), c.darkDesktop ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x1d, 0x1d, 0x1f))
                << "the desktop's scheme";
            AppStorage::shared().setMatchDesktopBackground(false);
            test::settleFrame(*p.h);
        }
        for (const bool dark : {true, false, true}) {
            test::ViewHarness::setDark(dark);
            test::settleFrame(*p.h);
            const QPalette system = QGuiApplication::palette();
            const std::pair<const char*, QPalette::ColorRole> roles[] = {
                {"window", QPalette::Window}, {"windowText", QPalette::WindowText},   {"base", QPalette::Base},
                {"text", QPalette::Text},     {"button", QPalette::Button},           {"buttonText", QPalette::ButtonText},
                {"toolTipBase", QPalette::ToolTipBase}, {"toolTipText", QPalette::ToolTipText}};
            for (const auto& [name, role] : roles)
                EXPECT_EQ(palette->property(name).value<QColor>(), system.color(role))
                    << name << " with the system " << (dark ? "dark" : "light");
        }
        EXPECT_TRUE(p.h->warnings().isEmpty()) << p.h->warnings().join('\n').toStdString();
    }
}
