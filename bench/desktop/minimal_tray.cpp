// The yardstick for the desktop program's memory: a minimal Qt Widgets program with one tray icon and one
// hidden window, and nothing else.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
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
  return QApplication::exec();
}
