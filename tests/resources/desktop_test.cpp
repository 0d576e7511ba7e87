// The desktop integration files: they name one another (program, MIME type,
// icons) and the document type string, so a mismatch anywhere would leave
// documents without their program or icon.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

#include "embedded.h"
#include "resources/resource.h"
#include "resources/resources.h"

namespace {

// The first entry with the id wins. An unknown id gives a null string, so a comparison with real
// text fails in the calling test instead of crashing.
QString stringText(int id) {
    for (const fw::StringResource& s : veltraneResources().strings)
        if (s.id == id) return QString::fromUtf8(s.text);
    return {};
}

// Fields count from 0 and are separated by newlines, so index 4 of "\nVeltrane\nVeltrane\nVeltrane
// Files (*.vlt)\n.vlt\n..." is ".vlt". An index past the end gives an empty string.
QString documentTypeField(int index) { return stringText(IDR_VELTRANETYPE).split('\n').value(index); }

// Collects the keys of the [Desktop Entry] group only, because other groups of such a file may use
// the same key names and insert would overwrite the earlier value. The value is all that follows
// the first '=', so it may hold further ones. A path that cannot be read gives an empty map.
QMap<QString, QString> desktopEntry() {
    QMap<QString, QString> keys;
    bool inEntry = false;
    for (const QByteArray& raw : embedded::read(veltrane_resources::DesktopEntryPath).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith('['))
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && line.contains('='))
            keys.insert(line.section('=', 0, 0), line.section('=', 1));
    }
    return keys;
}

TEST(DesktopEntry, StartsTheProgramWithFilesOfItsType) {
    const QMap<QString, QString> entry = desktopEntry();
    // Stops here when nothing was read, rather than reporting every key below as different.
    ASSERT_FALSE(entry.isEmpty());
    EXPECT_EQ(entry.value("Type"), "Application");
    EXPECT_EQ(entry.value("Name"), "Veltrane");
    EXPECT_EQ(entry.value("Exec"), "veltrane %f") << "the program opens one file per start";
    EXPECT_EQ(entry.value("Icon"), veltrane_resources::AppIconName);
    // The value is a list with a semicolon after each type. Skipping empty parts drops the piece
    // after the last one, and contains compares whole types, not parts of them.
    EXPECT_TRUE(entry.value("MimeType").split(';', Qt::SkipEmptyParts).contains(veltrane_resources::DocumentMimeType));
}

TEST(MimeType, MatchesTheDocumentTypeString) {
    QXmlStreamReader xml(embedded::read(veltrane_resources::MimePackagePath));
    QString type, comment, glob, icon;
    // The reader is also at its end after a parse error, so broken XML leaves the loop, and the
    // hasError check below tells the two endings apart.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"mime-type")
            type = xml.attributes().value("type").toString();
        else if (xml.name() == u"comment")
            comment = xml.readElementText();
        else if (xml.name() == u"glob")
            glob = xml.attributes().value("pattern").toString();
        else if (xml.name() == u"icon")
            icon = xml.attributes().value("name").toString();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(type, veltrane_resources::DocumentMimeType);
    // What file managers show: words, not the registry's identifier.
    EXPECT_EQ(comment, stringText(IDS_DOCUMENT_TYPE_COMMENT));
    EXPECT_EQ(comment, "Veltrane scene");
    // The extension field has its dot already: "*" and ".vlt" make "*.vlt".
    EXPECT_EQ(glob, "*" + documentTypeField(4));
    EXPECT_EQ(icon, veltrane_resources::DocumentIconName);
}

// The AppStream metainfo names the application by the id that names the
// desktop entry, lists the document type and the version the program prints.
TEST(Metainfo, NamesTheDesktopEntryTheTypeAndTheVersion) {
    // The metainfo is read from a path given by a macro, not from the embedded resources, so
    // embedded::read is not used here.
    QFile file(VELTRANE_METAINFO);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    // Elements are matched by name at any depth and a repeated one overwrites the earlier value.
    // With several releases, the last in the document is compared with the program's version.
    QString id, launchable, mediatype, release;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"id") id = xml.readElementText();
        else if (xml.name() == u"launchable") launchable = xml.readElementText();
        else if (xml.name() == u"mediatype") mediatype = xml.readElementText();
        else if (xml.name() == u"release") release = xml.attributes().value("version").toString();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(id, veltrane_resources::DesktopId);
    EXPECT_EQ(launchable, QString(veltrane_resources::DesktopId) + ".desktop");
    // Section -1 is the part after the last slash, the bare file name, which must be the one the
    // launchable element gives.
    EXPECT_EQ(QString(veltrane_resources::DesktopEntryPath).section('/', -1), launchable);
    EXPECT_EQ(mediatype, veltrane_resources::DocumentMimeType);
    EXPECT_EQ(release, veltrane_resources::version()->productVersion);
}

// Every icon under icons/hicolor/ is of the size its folder names, and both the
// program and its documents have the fixed sizes and a scalable drawing.
TEST(DesktopIcons, SizesMatchTheirFolders) {
    embedded::read(veltrane_resources::DesktopEntryPath);   // registers the resources
    const QString root = QString(veltrane_resources::DesktopDataRoot) + "/icons/hicolor/";
    // Only the first alternative captures: "16x16/apps/..." gives 16 and 16, while "scalable/..."
    // matches with no captures. Any other folder name stops the test.
    const QRegularExpression layout(R"(^(\d+)x(\d+)|^scalable)");
    QStringList found;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The root ends with a slash, so what remains starts with the size folder, as the anchored
        // pattern needs.
        const QString relative = path.mid(root.size());
        found << relative;
        const QRegularExpressionMatch m = layout.match(relative);
        ASSERT_TRUE(m.hasMatch()) << relative.toStdString();
        if (relative.startsWith("scalable/")) {
            // A drawing has no pixel size to compare, so it is enough that it parses as far as a
            // root element named svg.
            QXmlStreamReader svg(embedded::read(path.toUtf8().constData()));
            ASSERT_TRUE(svg.readNextStartElement()) << relative.toStdString();
            EXPECT_EQ(svg.name(), u"svg") << relative.toStdString();
            continue;
        }
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << relative.toStdString();
        EXPECT_EQ(image.width(), m.captured(1).toInt()) << relative.toStdString();
        EXPECT_EQ(image.height(), m.captured(2).toInt()) << relative.toStdString();
    }
    // The loop above judges only the files it finds and would pass over an empty tree, so the
    // required ones are looked up by name here.
    const QString app = veltrane_resources::AppIconName, doc = veltrane_resources::DocumentIconName;
    for (const QString& expected :
         {"16x16/apps/" + app + ".png", "32x32/apps/" + app + ".png", "48x48/apps/" + app + ".png",
          "scalable/apps/" + app + ".svg", "16x16/mimetypes/" + doc + ".png", "32x32/mimetypes/" + doc + ".png",
          "scalable/mimetypes/" + doc + ".svg"})
        EXPECT_TRUE(found.contains(expected)) << expected.toStdString();
}

}  // namespace
