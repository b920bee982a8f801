// Build tool: renders an SVG file to square PNG files, one per size.
// Usage: tallywick_render_svg <input.svg> <size>:<output.png> [<size>:<output.png> ...]
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv)
{
    // No display is needed to draw into an image.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created only after the platform variable is set, because the platform plugin is chosen when
    // the application object is built.
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The input and at least one size:output pair are needed; usage errors exit with 2, read and
    // write failures with 1.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: tallywick_render_svg INPUT.svg SIZE:OUTPUT.png...\n");
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    for (qsizetype i = 2; i < args.size(); ++i) {
        // With no colon indexOf gives -1, so left(-1) and mid(0) are the whole argument; the colon
        // <= 0 test rejects that case and an empty size such as ':out.png'. For '64:icons/a.png'
        // colon is 2, size 64 and output 'icons/a.png'.
        const qsizetype colon = args.at(i).indexOf(QLatin1Char(':'));
        bool ok = false;
        const int size = args.at(i).left(colon).toInt(&ok);
        const QString output = args.at(i).mid(colon + 1);
        if (colon <= 0 || !ok || size <= 0) {
            std::fprintf(stderr, "bad size:output pair %s\n", qPrintable(args.at(i)));
            return 2;
        }
        // Filled transparent so that whatever the SVG does not paint stays clear in the PNG.
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        // The painter has to end before the image is saved, so the drawing is complete in it.
        painter.end();
        // Creates the output's folder first, so a path into a folder that does not exist yet can
        // still be written.
        QDir().mkpath(QFileInfo(output).absolutePath());
        if (!image.save(output, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
            return 1;
        }
    }
    return 0;
}
