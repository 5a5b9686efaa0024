// Renders the program's SVG icon as PNG files for the desktop's icon theme, at
// build time: render_icon ICON.svg OUTDIR SIZE... writes OUTDIR/SIZExSIZE/kvxh.png.
// The SVG goes through Qt's image plugin, so no window system is needed.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 4) {
        std::fputs("Usage: render_icon ICON.svg OUTDIR SIZE...\n", stderr);
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QDir output(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        if (size <= 0 || size > 1024) {
            std::fprintf(stderr, "render_icon: %s is not a size\n", argv[i]);
            return 2;
        }
        QImageReader reader(source);
        reader.setScaledSize(QSize(size, size));
        const QImage image = reader.read();
        if (image.isNull()) {
            std::fprintf(stderr, "render_icon: cannot read %s: %s\n", argv[1], qPrintable(reader.errorString()));
            return 1;
        }
        const QString folder = QStringLiteral("%1x%1").arg(size);
        if (!output.mkpath(folder) || !image.save(output.filePath(folder + "/kvxh.png"), "PNG")) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(output.filePath(folder)));
            return 1;
        }
    }
    return 0;
}
