#include <gtest/gtest.h>

#include <QCoreApplication>

// Qt's event loop and its bus connection want one application object for the whole run.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
