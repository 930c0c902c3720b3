// The settings window's tabs under the sans-serif families of the common desktops and at larger text. Fontconfig
// and the dots per inch are read once per process, when the application starts: each case makes the application
// itself, and a case that finds one made for other fonts runs again in a process of its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "fonts/font_config.h"
#include "platform/posix/temporary_folder.h"
#include "ui/layout.h"
#include "ui_fixture.h"

namespace dowsel::simtest {
namespace {

struct Fonts {
  std::string family;
  int dpi;  // 96, or more for larger text
  bool operator==(const Fonts&) const = default;
};

void PrintTo(const Fonts& fonts, std::ostream* out) { *out << fonts.family << " at " << fonts.dpi << " dpi"; }

std::unique_ptr<QApplication> application;
std::optional<Fonts> applicationFonts;
std::unique_ptr<platform::posix::TemporaryFolder> configFolder;

// Offscreen, so that the style is Qt's own on every machine; without scaling, so that more dots per inch make
// larger text in the same 580 × 560 pixels.
void startApplication(const Fonts& wanted) {
  configFolder = std::make_unique<platform::posix::TemporaryFolder>("dowsel-fonts");
  qputenv("FONTCONFIG_FILE", QByteArray::fromStdString(fonts::writeFontConfig(configFolder->path(), wanted.family)));
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  qputenv("QT_FONT_DPI", QByteArray::number(wanted.dpi));
  qunsetenv("QT_SCALE_FACTOR");
  qunsetenv("QT_STYLE_OVERRIDE");
  static int argc = 1;
  static char name[] = "dowsel_ui_fit_tests";
  static char* argv[] = {name, nullptr};
  application = std::make_unique<QApplication>(argc, argv);
  applicationFonts = wanted;
}

class TabsFitTest : public UiTest, public ::testing::WithParamInterface<Fonts> {
 protected:
  void SetUp() override {
    if (!application) startApplication(GetParam());
    if (!QFontDatabase::hasFamily(QString::fromStdString(GetParam().family))) {
      GTEST_SKIP() << GetParam().family << " is not installed (scripts/install-deps.sh installs it)";
    }
    if (ownFonts()) UiTest::SetUp();
  }

  bool ownFonts() const { return applicationFonts == GetParam(); }

  // This case in a process of its own, which starts the application with its fonts.
  void runAlone() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    ASSERT_TRUE(child.waitForFinished(120'000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
  }
};

// Every label holds all its lines and every control lies inside what the tab shows, or can scroll to; never wider
// than the tab, which does not scroll sideways. At 96 dots per inch there is nothing to scroll: the tab fits the
// window's first size whole. The Help tab is at its tallest with every check red.
TEST_P(TabsFitTest, EveryLabelAndControlIsWhole) {
  if (!ownFonts()) return runAlone();
  ASSERT_EQ(QFontInfo(QApplication::font()).family().toStdString(), GetParam().family) << "the test's fontconfig";
  desktop.setTrusted(false);
  session.writeSettings({"live = false"});
  desktop.setLoginItemStatus(platform::LoginItem::Status::requiresApproval);
  for (const char* tab : {"general", "help", "about"}) {
    SCOPED_TRACE(tab);
    QWidget* window = showSettingsWindow(tab);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->size(), QSize(580, 560 + window->findChild<QWidget*>(QStringLiteral("mainMenu"))->height()));
    auto* scroll = qobject_cast<QScrollArea*>(window->findChild<QTabWidget*>(QStringLiteral("tabs"))->currentWidget());
    ASSERT_NE(scroll, nullptr);
    const QSize range(scroll->horizontalScrollBar()->maximum(), scroll->verticalScrollBar()->maximum());
    if (GetParam().dpi == 96) {
      EXPECT_EQ(range, QSize(0, 0));
    }
    QWidget* page = scroll->widget();
    EXPECT_TRUE(QRect(QPoint(0, 0), scroll->viewport()->size() + range).contains(page->rect()));
    for (auto* widget : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!widget->isVisible()) continue;
      const QRect place(widget->mapTo(page, QPoint(0, 0)), widget->size());
      EXPECT_TRUE(page->rect().contains(place))
          << widget->metaObject()->className() << " at (" << place.x() << ", " << place.y() << ") " << place.width()
          << " × " << place.height() << " of " << page->width() << " × " << page->height();
      if (auto* label = qobject_cast<QLabel*>(widget); label && label->wordWrap()) {
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
      }
    }
  }
}

// Where the font's lines are taller than a label's, what they give up must not be the last line's descenders:
// nothing of a label is drawn below its height, which a taller twin of it shows.
TEST_P(TabsFitTest, ALabelsLastLineKeepsItsDescenders) {
  if (!ownFonts()) return runAlone();
  for (const int points : {10, 11, 12, 13, 17}) {
    SCOPED_TRACE(points);
    const auto drawn = [points](int extra) {
      std::unique_ptr<QLabel> label(
          ui::label(QStringLiteral("gappy jiggly quay"), points, QFont::Normal, ui::Tone::primary));
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->resize(300, label->heightForWidth(300) + extra);
      return label->grab().toImage();
    };
    const QImage exact = drawn(0);
    const QImage taller = drawn(8);
    ASSERT_EQ(taller.copy(exact.rect()), exact);
    const QRgb background = taller.pixel(taller.width() - 1, 0);  // right of the text
    int inkBelow = 0;
    for (int y = exact.height(); y < taller.height(); ++y) {
      for (int x = 0; x < taller.width(); ++x) inkBelow += taller.pixel(x, y) != background;
    }
    EXPECT_EQ(inkBelow, 0) << "pixels drawn below the label's " << exact.height();
  }
}

std::string caseName(const ::testing::TestParamInfo<Fonts>& info) {
  std::string name;
  for (const char c : info.param.family) {
    if (c != ' ') name += c;
  }
  return name + "_" + std::to_string(info.param.dpi) + "dpi";
}

// The default sans-serif of the common desktops: DejaVu Sans where nothing else is installed, Noto Sans (KDE's, and
// fontconfig's first choice where it is installed), Cantarell (GNOME's), Liberation Sans.
INSTANTIATE_TEST_SUITE_P(Desktops, TabsFitTest,
                         ::testing::Values(Fonts{"DejaVu Sans", 96}, Fonts{"Noto Sans", 96}, Fonts{"Cantarell", 96},
                                           Fonts{"Liberation Sans", 96}, Fonts{"DejaVu Sans", 120},
                                           Fonts{"Noto Sans", 120}, Fonts{"Cantarell", 120},
                                           Fonts{"Liberation Sans", 120}, Fonts{"Noto Sans", 144}),
                         caseName);

class Application final : public ::testing::Environment {
 public:
  void TearDown() override {
    application.reset();
    configFolder.reset();
  }
};

}  // namespace
}  // namespace dowsel::simtest

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new dowsel::simtest::Application);
  return RUN_ALL_TESTS();
}
