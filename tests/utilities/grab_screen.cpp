// Saves a picture of the whole display, for looking at dialogs that other programs show.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    return argc == 2 && QGuiApplication::primaryScreen()->grabWindow(0).save(argv[1]) ? 0 : 1;
}
