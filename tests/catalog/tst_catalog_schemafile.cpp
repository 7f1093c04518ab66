// Catalogs read from schema files and from the sample carried inside the program: what they
// hold, in which order, and every way a file, a cube or a connection string can be wrong.
#include "catalog/catalog.h"
#include "catalog/schemadatasource.h"
#include "catalogtesting.h"
#include "common/failure.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

using namespace mdx;
using mdx::test::failureOf;
using mdx::test::schemaPath;

namespace {

// The path quoted, as a folder name with ';' or quotes needs.
QString fileString(QString path)
{
    return QStringLiteral("data source='") + path.replace(u'\'', QStringLiteral("''")) + u'\'';
}

CubeDefs cubesOf(const QString &connectionString)
{
    Connection connection;
    connection.open(connectionString);
    Catalog catalog;
    catalog.setActiveConnection(connection);
    return catalog.cubeDefs();
}

CubeDef cubeNamed(const CubeDefs &cubes, const QString &name)
{
    for (const CubeDef &cube : cubes) {
        if (cube.name() == name)
            return cube;
    }
    qFatal("no cube %s", qPrintable(name));
}

// One line per dimension: "[Name]: level, level" over its first hierarchy, then " | Other
// hierarchy: level, level" for each further one; the measures dimension adds " = measure,
// measure"; levels and hierarchies by unique name.
QStringList outline(const CubeDef &cube)
{
    const auto name = [](const auto &object) { return object.uniqueName(); };
    QStringList lines;
    for (const Dimension &dimension : cube.dimensions()) {
        const Collection<Hierarchy> hierarchies = dimension.hierarchies();
        QString line = name(dimension) + u':';
        QStringList members;
        for (int h = 0; h < hierarchies.count(); ++h) {
            QStringList levels;
            for (const Level &level : hierarchies.item(h).levels()) {
                levels << name(level);
                for (const Member &member : level.members())
                    members << member.name();
            }
            if (h > 0)
                line += QStringLiteral(" | ") + name(hierarchies.item(h)) + u':';
            line += u' ' + levels.join(u", ");
        }
        lines << line
                + (members.isEmpty() ? QString() : QStringLiteral(" = ") + members.join(u", "));
    }
    return lines;
}

} // namespace

class TestSchemaFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        QVERIFY(QFile::copy(schemaPath(QStringLiteral("shapes.xml")), path("shapes copy.xml")));
        // Too large: refused by its size, without reading it (the file is sparse).
        QFile huge(path("huge.xml"));
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.write("<Schema name=\"Huge\">") > 0);
        QVERIFY(huge.resize(MaxSchemaFileSize + 1));
        huge.close();
        // Deep nesting of elements the catalog skips.
        QFile deep(path("deep.xml"));
        QVERIFY(deep.open(QIODevice::WriteOnly));
        deep.write("<Schema name=\"Deep\">" + QByteArray("<Role>").repeated(20000)
                   + QByteArray("</Role>").repeated(20000)
                   + "<Cube name=\"After\"><Measure name=\"M\"/></Cube></Schema>");
        deep.close();
        // A pipe nobody writes to would block a reader for ever.
        QCOMPARE(::mkfifo(QFile::encodeName(path("pipe.xml")).constData(), 0600), 0);
        QVERIFY(QFile::copy(schemaPath(QStringLiteral("shapes.xml")), path("locked.xml")));
        QVERIFY(QFile::setPermissions(path("locked.xml"), QFileDevice::Permissions()));
    }

    // Listed by name, letter case aside, as servers list them; a disabled cube is left out.
    void cubeList()
    {
        QStringList listed;
        for (const CubeDef &cube : cubesOf(fileString(schemaPath("shapes.xml"))))
            listed << cube.name() + u'|' + cube.description();
        QCOMPARE(listed,
                 (QStringList { "budget lines|", "Combined|Sales and inventory", "Counts Only|",
                                "Inventory|Stock on hand", "Loose Ends|",
                                "Sales|Sales by store and week" }));
    }

    void opens_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<int>("cubes");

        const auto row
            = [](const char *name, const QString &string, const char *catalog, int cubes) {
                  QTest::newRow(name) << string << QString::fromUtf8(catalog) << cubes;
              };
        const QString shapesUrl = QUrl::fromLocalFile(path("shapes copy.xml")).toString();
        row("the file's catalog named in another case",
            fileString(path("shapes copy.xml")) + ";initial catalog=SHAPES", "Shapes", 6);
        row("file: URL", "data source=\"" + shapesUrl + '"', "Shapes", 6);
        row("relative path", "data source=shapes copy.xml", "Shapes", 6);
        row("no cubes", fileString(schemaPath("nocubes.xml")), "No Cubes", 0);
        row("deep nesting", fileString(path("deep.xml")), "Deep", 1);
    }

    void opens()
    {
        QFETCH(QString, connectionString);
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(mDir.path()));
        Connection connection;
        const auto failure = failureOf([&] { connection.open(connectionString); });
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY2(!failure, failure ? qPrintable(failure->description()) : "");
        QTEST(connection.dataSource()->catalogName(), "catalog");
        Catalog catalog;
        catalog.setActiveConnection(connection);
        QTEST(catalog.cubeDefs().count(), "cubes");
    }

    // Private and shared dimensions, odd names, a second hierarchy, calculated measures (the
    // other shapes the integration test compares with the server's reading).
    void outlineOfACube()
    {
        const CubeDefs cubes = cubesOf(fileString(schemaPath(QStringLiteral("shapes.xml"))));
        QCOMPARE(
            outline(cubeNamed(cubes, QStringLiteral("Sales"))),
            (QStringList {
                "[Measures]: [Measures].[MeasuresLevel] = Unit Sales, Sales [Net], Store Cost, "
                "Profit, Margin",
                "[Store]: [Store].[(All)], [Store].[Store Country], [Store].[Store City]",
                "[measures]: [measures].[(All)], [measures].[Kind]",
                "[Time]: [Time].[Year], [Time].[Quarter] | [Time.Weekly]: "
                "[Time.Weekly].[All Weeks], [Time.Weekly].[Year], [Time.Weekly].[Week]",
                "[Size [sqft]]]: [Size [sqft]]].[Every Size], [Size [sqft]]].[Band [m2]]]" }));
    }

    void openFails_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<qint32>("code");
        QTest::addColumn<QString>("expected");

        const auto row = [](const char *name, const QString &string, qint32 code,
                            const QString &part) { QTest::newRow(name) << string << code << part; };
        // A file of the test data, or one made by initTestCase (an absolute path).
        const auto file = [&](const char *name, const QString &file, qint32 code,
                              const char *part) {
            row(name, fileString(file.startsWith(u'/') ? file : schemaPath(file)), code, part);
        };
        using namespace CatalogFailure;
        row("empty", "", EmptyConnectionString, "The connection string is empty.");
        row("no data source", "provider=msolap;catalog=c", NoDataSource, "names no Data Source");
        row("a server name", "data source=olapserver01", FileNotReadable,
            "\"olapserver01\" is neither \"local\", an http(s) URL nor an existing file");

        file("pipe", path("pipe.xml"), FileNotReadable, "pipe.xml\" is not a plain file");
        file("unreadable", path("locked.xml"), FileNotReadable, "cannot be read");
        file("too large", path("huge.xml"), FileTooLarge, "is 256 MiB; schema files larger than");
        file("truncated", "truncated.xml", NotWellFormed, "the file may be truncated");
        file("entity expansion", "entities.xml", NotWellFormed, "not well-formed XML");
        file("not a schema", "notaschema.xml", NotASchema,
             "root element is <html>, where <Schema>");
    }

    void openFails()
    {
        QFETCH(QString, connectionString);
        QFETCH(qint32, code);
        QFETCH(QString, expected);
        if (QTest::currentDataTag() == QByteArray("unreadable")
            && ::access(QFile::encodeName(path("locked.xml")).constData(), R_OK) == 0)
            QSKIP("running with rights that read any file");
        QElapsedTimer timer;
        timer.start();
        const auto failure = test::openFailure(connectionString);
        VERIFY_FAILURE(failure, code, expected);
        QVERIFY(timer.elapsed() < 5000);
    }

    // Where a failure quotes the connection string or an address, the password's value is
    // hidden; every other word stays as it was, whatever the password.
    void passwordHidden_data()
    {
        QTest::addColumn<QString>("dataSource"); // "#" stands for the password
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        const QString random = QUuid::createUuid().toString(QUuid::Id128);
        for (const QString &password :
             { QString("a"), QString("Connection"), QString("Password"), random }) {
            const auto row = [&](const char *name, const char *dataSource, const QString &source,
                                 const QString &expected) {
                QTest::addRow("%s, %s", name, qPrintable(password.left(10)))
                    << dataSource << password << source << expected;
            };
            row("no such scheme", "ftp://ann:#@127.0.0.1/x", CatalogSource::Connection,
                "The data source \"ftp://ann:****@127.0.0.1/x\" is neither \"local\", an http(s) "
                "URL nor an existing file: there is no file \""
                    + QDir::currentPath() + "/ftp:/ann:****@127.0.0.1/x\".");
            row("no host", "http://ann:#@/xmla?pwd=#", XmlaSource,
                "The Data Source \"http:///xmla?pwd=****\" is not an http:// or https:// "
                "address.");
            row("nobody answers", "http://ann:#@127.0.0.1:1/xmla", XmlaSource,
                "Nothing answers at 127.0.0.1, port 1 (connection refused). Is the server "
                "running, and is the port right?");
        }
    }

    void passwordHidden()
    {
        QFETCH(QString, dataSource);
        QFETCH(QString, password);
        const auto failure
            = test::openFailure("Provider=MSOLAP;Data Source=" + dataSource.replace(u'#', password)
                                + ";Password=" + password);
        QVERIFY(failure);
        QTEST(failure->source(), "source");
        QTEST(failure->description(), "expected");
    }

    // Each cube (the data tag) is broken in one way; its fault shows when its dimensions are
    // asked for.
    void cubeFailures_data()
    {
        QTest::addColumn<qint32>("code");
        QTest::addColumn<QString>("expected");
        const auto cube = [](const char *name, qint32 code, const char *part) {
            QTest::newRow(name) << code << QString::fromUtf8(part);
        };
        using namespace CatalogFailure;
        cube("Unknown Usage", UnknownReference,
             "usage \"Region\" refers to the shared dimension \"Regions\", which the schema");
        cube("Empty", InvalidSchema, "the cube defines no dimensions and no measures.");
        cube("Own Measures", DuplicateUniqueName,
             "two dimensions have the unique name [Measures].");
        cube("Virtual Bad Measure Name", InvalidSchema,
             "measure \"Amount\" is not named like [Measures].[Measure Name].");
        cube("Virtual Of Broken", UnknownReference, "Cube \"Unknown Usage\"");
        cube("Virtual Unknown Cube", UnknownReference,
             "the virtual cube dimension \"Colour\" comes from the cube \"Nowhere\", which the "
             "schema does not define.");
    }

    void cubeFailures()
    {
        QFETCH(qint32, code);
        QFETCH(QString, expected);
        const CubeDefs cubes = cubesOf(fileString(schemaPath(QStringLiteral("brokencubes.xml"))));
        const CubeDef broken = cubeNamed(cubes, QString::fromUtf8(QTest::currentDataTag()));
        const auto failure = failureOf([&] { broken.dimensions(); });
        VERIFY_FAILURE(failure, code, expected);
        QVERIFY2(failure->description().contains(u"brokencubes.xml"),
                 qPrintable(failure->description()));
        QCOMPARE(failure->source(), CatalogSource::SchemaFile);
        // Asking again fails the same way; the fault does not reach the other cubes.
        QCOMPARE(failureOf([&] { broken.dimensions(); })->description(), failure->description());
        QCOMPARE(cubeNamed(cubes, QStringLiteral("Good")).dimensions().count(), 2);
    }

    // Names with "%" in them are quoted as they are, however many other parts follow.
    void percentInNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("schema"); // "#" stands for the name
        QTest::addColumn<QString>("expected"); // "$" for the file's path
        for (const char *name : { "%1", "%L2", "%%" }) {
            const auto row = [name](const char *fault, const char *schema, const char *expected) {
                QTest::addRow("%s %s", fault, name) << name << schema << expected;
            };
            row("usage",
                "<Schema name='S'><Cube name='A#'>\n<DimensionUsage name='D#' source='No'/></Cube>"
                "</Schema>",
                "Cube \"A#\" of the schema file \"$\", line 2: the dimension usage \"D#\" "
                "refers to the shared dimension \"No\", which the schema does not define.");
            row("twice", "<Schema name='S'><Dimension name='D#'/>\n<Dimension name='D#'/></Schema>",
                "The schema file \"$\", line 2: the shared dimension \"D#\" is already "
                "defined at line 1.");
            row("truncated", "<Schema name='S'>",
                "The schema file \"$\" ends at line 1 before its XML is complete; the file may "
                "be truncated.");
        }
    }

    void percentInNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, schema);
        QFETCH(QString, expected);
        QFile file(mDir.filePath("F" + name + ".xml"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(schema.replace(u'#', name).toUtf8());
        file.close();
        const auto failure = failureOf([&] {
            for (const CubeDef &cube : cubesOf(fileString(file.fileName())))
                cube.dimensions();
        });
        QVERIFY(failure);
        QCOMPARE(failure->description(),
                 expected.replace(u'#', name).replace(u'$', QFileInfo(file).absoluteFilePath()));
    }

private:
    // A folder whose name needs quoting in a connection string, with files made for the tests.
    QTemporaryDir mDir { QDir::tempPath() + QStringLiteral("/with space;and 'quotes'-XXXXXX") };
    QString path(const char *name) const { return mDir.filePath(QString::fromUtf8(name)); }
};

QTEST_GUILESS_MAIN(TestSchemaFile)
#include "tst_catalog_schemafile.moc"
