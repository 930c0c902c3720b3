// The yardstick for the desktop program's memory: a minimal Qt Widgets program with one tray icon and one
// hidden window, and nothing else. With the argument "shown" the window is shown as large as the playground,
// to tell what the playground's window itself costs.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QPixmap dot(18, 18);
  dot.fill(Qt::black);
  QSystemTrayIcon tray{QIcon(dot)};
  tray.show();
  QWidget window;
  window.resize(580, 560);
  if (argc > 1 && QString(argv[1]) == "shown") {
    if (const QScreen* screen = QApplication::primaryScreen()) window.resize(screen->availableSize() * 0.85);
    window.show();
  }
  return QApplication::exec();
}
