/*
 * Builds the main menu as plain data, with no behaviour attached. The action strings are the link
 * to the code that acts on them: AppDelegate::perform() compares them letter by letter.
 */
#include "shell/main_menu.h"

namespace dowsel {

MainMenu buildMainMenu() {
  using Target = MainMenu::Target;
  // A default item has an empty title, which is what isSeparator() tests, so a real item must
  // never be left untitled.
  const MainMenu::Item separator{};
  return MainMenu{{
      {"",
       {
           {"About Dowsel", "showAbout", "", Target::delegate},
           separator,
           {"Check for Updates…", "checkForUpdates", "", Target::delegate},
           {"Settings…", "showSettings", ",", Target::delegate},
           separator,
           {"Hide Dowsel", "hide:", "h", Target::firstResponder},
           {"Quit Dowsel", "terminate:", "q", Target::firstResponder},
       }},
      {"Edit",
       {
           {"Undo", "undo:", "z", Target::firstResponder},
           {"Redo", "redo:", "Z", Target::firstResponder},
           separator,
           {"Cut", "cut:", "x", Target::firstResponder},
           {"Copy", "copy:", "c", Target::firstResponder},
           {"Paste", "paste:", "v", Target::firstResponder},
           {"Select All", "selectAll:", "a", Target::firstResponder},
       }},
  }};
}

}  // namespace dowsel
