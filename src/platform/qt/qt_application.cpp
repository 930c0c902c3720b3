#include "platform/qt/qt_application.h"

#include <QApplication>
#include <QWidget>

namespace dowsel::platform::qt {

void QtApplication::setDelegate(ApplicationDelegate* delegate) {
  delegate_ = delegate;
  simulated_.setDelegate(delegate);
}

void QtApplication::hide() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != desktopWindow_ && window->isVisible()) window->hide();
  }
}

void QtApplication::terminate() {
  if (terminating_) return;
  terminating_ = true;
  if (delegate_) delegate_->applicationWillTerminate();
  // exit, not quit: every loop ends, a modal alert's too, and no window is asked whether it may close.
  QApplication::exit(0);
}

}  // namespace dowsel::platform::qt
