// Entry point on Windows: the application object, the main window and the
// message loop. Arguments name card images or drives; they are listed and the
// first one is taken as the card. Closing the session reaches the window as a
// close event through Qt, so there are no signals to catch here.
#include "app/Umain.h"
#include "app/ZorApplication.h"

int main(int argc, char* argv[]) {
    zorsd::TZorApplication App(argc, argv);
    return App.RunMainWindow();
}
