// Connection strings as parsed and as quoted in messages; catalogs read from schema files: what
// they hold, and every way a file, a cube or a connection string can be wrong. Then what every
// data source promises the catalog and the window, checked on each kind: the sample carried in
// the program, a schema file and a server (on its recorded answers); and the catalog object
// model over a source made in code: what it reads when, what its objects hold, and how it fails
// when misused or when its source fails.
#include "catalog/connectionstring.h"
#include "catalog/schemadatasource.h"
#include "catalogtesting.h"
#include "fakehttpserver.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace mdx;
using namespace mdx::test;

namespace {

// The path quoted, as a folder name with ';' or quotes needs.
QString fileString(QString path)
{
    return QStringLiteral("data source='") + path.replace(u'\'', QStringLiteral("''")) + u'\'';
}

std::shared_ptr<DataSource> openSource(const QString &connectionString)
{
    Connection connection;
    connection.open(connectionString);
    return connection.dataSource();
}

void textRow(const char *name, const char *text, const QString &expected)
{
    QTest::newRow(name) << QString::fromUtf8(text) << expected;
}

Catalog catalogOver(const std::shared_ptr<DataSource> &source)
{
    Catalog catalog;
    catalog.setActiveConnection(Connection::fromDataSource(source));
    return catalog;
}

// A data source made in code: it delivers the cubes and schemas it is given (a null schema
// stands for a source that delivers none), counts the requests it receives, and fails at the
// operation it is told to fail at.
class FakeDataSource : public DataSource
{
public:
    enum class FailAt { Nothing, Cubes, CubeSchema };

    QList<CubeInfo> cubeList;
    QList<std::shared_ptr<const CubeSchema>> schemas; // by cube position
    FailAt failAt = FailAt::Nothing;
    Failure failure { qint32(0x80040E37), QStringLiteral("The fake source failed on purpose."),
                      QStringLiteral("FakeSource") };
    int cubesCalls = 0;
    QList<int> schemaCalls;

    QString catalogName() const override { return QStringLiteral("Fake"); }

    QList<CubeInfo> cubes() override
    {
        ++cubesCalls;
        if (failAt == FailAt::Cubes)
            throw failure;
        return cubeList;
    }

    std::shared_ptr<const CubeSchema> cubeSchema(int cubeIndex) override
    {
        schemaCalls.append(cubeIndex);
        if (failAt == FailAt::CubeSchema)
            throw failure;
        return schemas.value(cubeIndex);
    }
};

// Cubes "Sales" (Measures: Units, Profit; Store: (All), Country, and a second hierarchy
// without levels), a second "Sales" without a schema, and "Odd" (Flat, without hierarchies).
std::shared_ptr<FakeDataSource> salesSource()
{
    auto source = std::make_shared<FakeDataSource>();
    source->cubeList = { { "Sales", "Sales cube" }, { "Sales", {} }, { "Odd", {} } };
    const LevelInfo measures { "MeasuresLevel",
                               "[Measures].[MeasuresLevel]",
                               { { "Units" }, { "Profit" } } };
    const QList<LevelInfo> store { { "(All)", "[Store].[(All)]", {} },
                                   { "Country", "[Store].[Country]", {} } };
    const QList<DimensionInfo> sales {
        { "Measures", "[Measures]", { { "Measures", "[Measures]", { measures } } } },
        { "Store", "[Store]", { { "Store", "[Store]", store }, { "Store.1", "[Store.1]", {} } } }
    };
    source->schemas = { std::make_shared<CubeSchema>(sales), nullptr,
                        std::make_shared<CubeSchema>(CubeSchema { { { "Flat", "[Flat]", {} } } }) };
    return source;
}

} // namespace

using Operation = std::function<void()>;
Q_DECLARE_METATYPE(Operation)

class TestConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        QVERIFY(QFile::copy(schemaPath("shapes.xml"), path("shapes copy.xml")));
        // Too large: refused by its size, without reading it (the file is sparse).
        QVERIFY(QFile(write("huge.xml", "<Schema name=\"Huge\">")).resize(MaxSchemaFileSize + 1));
        write("deep.xml", // deep nesting of elements the catalog skips
              "<Schema name=\"Deep\">" + QByteArray("<Role>").repeated(20000)
                  + QByteArray("</Role>").repeated(20000)
                  + "<Cube name=\"After\"><Measure name=\"M\"/></Cube></Schema>");
#ifndef Q_OS_WIN
        // A pipe nobody writes to would block a reader for ever.
        QCOMPARE(::mkfifo(QFile::encodeName(path("pipe.xml")).constData(), 0600), 0);
        QVERIFY(QFile::copy(schemaPath("shapes.xml"), path("locked.xml")));
        QVERIFY(QFile::setPermissions(path("locked.xml"), QFileDevice::Permissions()));
#endif
    }

    // Fields: provider|data source|catalog|user|password|timeout; or the failure, which never
    // quotes the text around the fault back: it may be a password.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        textRow("keys and values trimmed, keys in any case",
                "  PROVIDER = MSOLAP.2 ;\tData SOURCE =  local  ; Initial Catalog= Sales Db ",
                "MSOLAP.2|local|Sales Db|||-1");
        textRow("synonyms, empty pairs and unknown keys",
                ";DataSource=/tmp/s.xml;; foo=bar ;Catalog=C;UID=ann;PWD=pw;",
                "|/tmp/s.xml|C|ann|pw|-1");
        textRow("long names", "User ID=bob;Password=secret;Connect Timeout=0", "|||bob|secret|0");
        textRow("the last occurrence wins", "data source=a;Data Source=b;datasource=c", "|c||||-1");
        textRow("semicolon inside double quotes", "data source= \"a;b.xml\";catalog=c",
                "|a;b.xml|c|||-1");
        textRow("doubled quotes", "password='it''s; ok';uid=\"say \"\"hi\"\"\"",
                "|||say \"hi\"|it's; ok|-1");
        textRow("a quote inside an unquoted value is literal", "data source=ab\"c'd",
                "|ab\"c'd||||-1");
        textRow("'=' inside a value", "data source=a=b;pwd= =x", "|a=b|||=x|-1");
        textRow("'==' in a key is a literal '='", "provider==p=1;provider=q;pwd==x=y", "q|||||-1");
        const QString at = "The connection string is malformed at character ";
        textRow("a bare word", "provider=m; hunter2 ;catalog=c",
                at + "13: the pair that starts here has no \"=\".");
        textRow("open double quote", "provider=m;password=\"hunter2",
                at + "21: the value of \"password\" opens a quote that is never closed.");
        textRow("text after the quote", "pwd=\"hunter\"2;uid=x",
                at
                    + "13: text follows the closing quote of the value of \"pwd\"; a quoted value "
                      "must end the pair.");
        textRow("no key", "provider=m; =local", at + "13: a value has no key before its \"=\".");
        textRow("timeout not a number", "provider=m;Connect Timeout=soon",
                at + "12: \"Connect Timeout\" must be a whole number of seconds.");
    }

    void parse()
    {
        QFETCH(QString, text);
        QString seen;
        const auto failure = failureOf([&] {
            const ConnectionString p = parseConnectionString(text);
            seen = QStringList { p.provider, p.dataSource, p.initialCatalog,
                                 p.userId,   p.password,   QString::number(p.connectTimeout) }
                       .join(u'|');
        });
        if (failure) {
            QCOMPARE(failure->code(), CatalogFailure::MalformedConnectionString);
            QCOMPARE(failure->source(), FailureSource::Connection);
            seen = failure->description();
        }
        QTEST(seen, "expected");
    }

    // Only the password's value is hidden; the words around it stay: in pairs, in a quoted
    // address, in an address made a path, and where there is nothing to hide.
    void withoutPassword()
    {
        for (const auto &[text, shown] :
             { std::pair("uid=a;Password = a b;PWD='it''s;a';pwd=\"a\"\"b\";x=a",
                         "uid=a;Password = ****;PWD=****;pwd=****;x=a"),
               std::pair("at \"http://a:b@c@h/x?a=1&pwd=a b&b=a\" is a",
                         "at \"http://a:****@h/x?a=1&pwd=****&b=a\" is a"),
               std::pair("/a/ftp:/a:a@h/password", "/a/ftp:/a:****@h/password"),
               std::pair("Password; pwd= ;http://a@h/", "Password; pwd= ;http://a@h/") })
            QCOMPARE(mdx::withoutPassword(QString::fromUtf8(text)), QString::fromUtf8(shown));
    }

    // Private and shared dimensions, odd names, a second hierarchy, calculated measures;
    // descriptions from the attribute or an annotation.
    void shapesOfCubes()
    {
        const auto source = openSource(fileString(schemaPath("shapes.xml")));
        QCOMPARE(source->cubes().at(3).description + u'|' + source->cubes().at(5).description,
                 u"Stock on hand|Sales by store and week");
        QCOMPARE(test::outline(*source->cubeSchema(5)),
                 (QStringList {
                     "[Measures] [Measures]: MeasuresLevel = Unit Sales, Sales [Net], Store Cost, "
                     "Profit, Margin",
                     "[Store] [Store]: (All); Store Country; Store City",
                     "[measures] [measures]: (All); Kind", "[Time] [Time]: Year; Quarter",
                     "[Time] [Time.Weekly]: All Weeks; Year; Week",
                     "[Size [sqft]]] [Size [sqft]]]: Every Size; Band [m2]" }));
    }

    // A connection string that opens (code 0: the catalog's name and its number of cubes, each
    // of them read), or fails: the failure's code and source and a part of its description.
    // Failing files are of the test data (a name), made by initTestCase (a path), or a text
    // ("<" first, or blank) in a file whose name has "%" signs that failures must quote as they
    // are; "$" in the expected text stands for the file's path. Where a failure quotes the
    // connection string or an address, the password's value is hidden and every other word
    // stays, though the password is a letter of them. Relative paths start in the test folder
    // ("<cwd>" in the expected text).
    void reads_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<qint32>("code");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const QString &string, qint32 code,
                            const QString &part) { QTest::newRow(name) << string << code << part; };
        const auto file = [&](const char *name, const QString &file, qint32 code, QString part) {
            const bool text = file.trimmed().isEmpty() || file.startsWith(u'<');
            const QString at = text ? write("F%1%L2%%-" + QString::fromUtf8(name), file.toUtf8())
                                    : (QDir::isAbsolutePath(file) ? file : schemaPath(file));
            row(name, fileString(at), code, part.replace(u'$', QDir::toNativeSeparators(at)));
        };
        using namespace CatalogFailure;
        const QString copy = path("shapes copy.xml");
        row("catalog in another case", fileString(copy) + ";initial catalog=SHAPES", 0, "Shapes|6");
        row("file: URL", "data source=\"" + QUrl::fromLocalFile(copy).toString() + '"', 0,
            "Shapes|6");
        row("relative path", "data source=shapes copy.xml", 0, "Shapes|6");
#ifdef Q_OS_WIN
        row("backslashes", fileString(QDir::toNativeSeparators(copy)), 0, "Shapes|6");
#endif
        row("no cubes", fileString(schemaPath("nocubes.xml")), 0, "No Cubes|0");
        row("deep nesting", fileString(path("deep.xml")), 0, "Deep|1");
        row("sample, by catalog", "provider=MsOlap.10;data source=local;catalog=foodmart 2000", 0,
            "FoodMart 2000|5");
        const QString password = "Provider=MSOLAP;Password=a;Data Source=";
        row("no such scheme", password + "ftp://ann:a@127.0.0.1/x", FileNotReadable,
            "MdxWizard.Connection: The data source \"ftp://ann:****@127.0.0.1/x\" is neither "
            "\"local\", an http(s) URL nor an existing file: there is no file \""
                + QDir::toNativeSeparators("<cwd>/ftp:/ann:****@127.0.0.1/x") + "\".");
        row("nobody answers", password + "http://ann:a@127.0.0.1:1/xmla",
            XmlaFailure::ConnectionRefused,
            "MdxWizard.Xmla: Nothing answers at 127.0.0.1, port 1 (connection refused). Is the "
            "server running, and is the port right?");
        row("empty", "", EmptyConnectionString, "The connection string is empty.");
        row("another provider", "provider=SQLOLEDB;data source=local", UnsupportedProvider,
            "The provider \"SQLOLEDB\" is not supported; use MSOLAP (with or without a version, "
            "such as MSOLAP.2).");
        row("provider without its version", "provider=MSOLAP.;data source=local",
            UnsupportedProvider, "The provider \"MSOLAP.\" is not supported");
        row("no data source", "provider=msolap;catalog=c", NoDataSource, "names no Data Source");
        row("another catalog", fileString(schemaPath("nocubes.xml")) + ";initial catalog=Shapes",
            CatalogNotFound, "holds the catalog \"No Cubes\", not \"Shapes\".");
        row("no such sample", "data source=local;catalog=Nope", CatalogNotFound,
            "has no catalog \"Nope\". Its catalogs are: \"");
#ifndef Q_OS_WIN // no pipes among Windows' files; no permission bits that deny reading
        file("pipe", path("pipe.xml"), FileNotReadable, "pipe.xml\" is not a plain file");
        if (::access(QFile::encodeName(path("locked.xml")).constData(), R_OK) != 0) // not root
            file("unreadable", path("locked.xml"), FileNotReadable, "cannot be read");
#endif
        file("folder", mDir.path(), FileNotReadable, "is a folder, not a file.");
        file("too large", path("huge.xml"), FileTooLarge, "is 256 MiB; schema files larger than");
        file("empty file", "", NotWellFormed, "The schema file \"$\" is empty.");
        file("blank", " \n\t\n", NotWellFormed, "The schema file \"$\" contains no XML.");
        file("truncated", "<Schema name='S'>", NotWellFormed,
             "\"$\" ends at line 1 before its XML is complete");
        file("entity expansion", "entities.xml", NotWellFormed, "not well-formed XML");
        file("mismatched", "<Schema name='M'><Cube name='C'>\n<Measure name='A'></Cube></Schema>",
             NotWellFormed, "\"$\" is not well-formed XML at line 2");
        file("trailing", "<Schema name='T'/><Schema name='U'/>", NotWellFormed,
             "not well-formed XML at line 1");
        file("not a schema", "notaschema.xml", NotASchema,
             "root element is <html>, where <Schema>");
        file("level without a name",
             "<Schema name='S'><Dimension name='D'><Hierarchy>\n<Level column='c'/>", InvalidSchema,
             "line 2: the <Level> element has no name.");
        file("bad boolean", "<Schema name='S'><Dimension name='D'><Hierarchy hasAll=' yes '>",
             InvalidSchema,
             "hasAll attribute of <Hierarchy> must be \"true\" or \"false\", not \"yes\".");
        file("shared dimension twice",
             "<Schema name='S'><Dimension name='D%1'/>\n<Dimension name='D%1'/></Schema>",
             InvalidSchema,
             "\"$\", line 2: the shared dimension \"D%1\" is already defined at line 1.");
        file("usage without a source", "<Schema name='S'><Cube name='C'><DimensionUsage name='D'/>",
             InvalidSchema, "the dimension usage \"D\" has no source.");
        file("unknown shared dimension",
             "<Schema name='S'><Cube name='A%L2'>\n<DimensionUsage name='D%%' source='No'/></Cube>"
             "</Schema>",
             UnknownReference,
             "MdxWizard.SchemaFile: Cube \"A%L2\" of the schema file \"$\", line 2: the dimension "
             "usage \"D%%\" refers to the shared dimension \"No\", which the schema does not "
             "define.");
        file("a cube without anything", "<Schema name='S'><Cube name='C'/></Schema>", InvalidSchema,
             "the cube defines no dimensions and no measures.");
    }

    void reads()
    {
        QFETCH(QString, connectionString);
        QFETCH(qint32, code);
        QFETCH(QString, expected);
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(mDir.path()));
        expected.replace(QStringLiteral("<cwd>"), QDir::toNativeSeparators(QDir::currentPath()));
        QString opened;
        auto failure = test::openFailure(connectionString);
        if (!failure) {
            failure = failureOf([&] {
                const auto source = openSource(connectionString);
                opened = source->catalogName() + u'|' + QString::number(source->cubes().size());
                for (int i = 0; i < source->cubes().size(); ++i)
                    source->cubeSchema(i);
            });
        }
        QVERIFY(QDir::setCurrent(previous));
        const QString seen = QString::number(quint32(failure ? failure->code() : 0), 16) + u' '
            + (failure ? QString::fromUtf8(failure->what()) : opened);
        QVERIFY2(seen.startsWith(QString::number(quint32(code), 16) + u' ')
                     && seen.contains(expected),
                 qPrintable(seen));
    }

    // Each cube (the data tag) is broken in one way; its fault shows when its dimensions are
    // asked for, every time, and does not reach the other cubes.
    void cubeFailures_data()
    {
        QTest::addColumn<qint32>("code");
        QTest::addColumn<QString>("expected");
        const auto cube = [](const char *name, qint32 code, const char *part) {
            QTest::newRow(name) << code << QString::fromUtf8(part);
        };
        using namespace CatalogFailure;
        cube("No Levels", InvalidSchema, "[Flat] of dimension \"Flat\" has no levels");
        cube("Twin Dimensions", DuplicateUniqueName,
             "two dimensions have the unique name [Colour]");
        cube("Own Measures", DuplicateUniqueName, "two dimensions have the unique name [Measures]");
        cube("Twin Levels", DuplicateUniqueName, "two levels have the unique name [Size].[Band]");
        cube("All Clash", DuplicateUniqueName, "two levels have the unique name [Size].[Band]");
        cube("Twin Measures", DuplicateUniqueName, "two measures have the unique name [Measures]");
        cube("Virtual Unknown Cube", UnknownReference,
             "dimension \"Colour\" comes from the cube \"Nowhere\", which");
        cube("Virtual Unknown Shared", UnknownReference,
             "\"Texture\" names no cube and the schema has no shared");
        cube("Virtual Unknown Dimension", UnknownReference, "cube \"Good\" has no dimension \"Tex");
        cube("Virtual Unknown Measure", UnknownReference,
             "cube \"Good\" has no measure \"Weight\"");
        cube("Virtual Bad Measure Name", InvalidSchema,
             "\"Amount\" is not named like [Measures].[Measure Name].");
        cube("Virtual Measure Without Cube", InvalidSchema, "names no cube (cubeName).");
        cube("Virtual Of Broken", UnknownReference, "Cube \"Unknown Usage\"");
    }

    void cubeFailures()
    {
        QFETCH(qint32, code);
        QFETCH(QString, expected);
        const auto source = openSource(fileString(schemaPath("brokencubes.xml")));
        const QList<CubeInfo> cubes = source->cubes();
        const auto position = [&](const QString &name) {
            return int(std::ranges::find(cubes, name, &CubeInfo::name) - cubes.begin());
        };
        const int broken = position(QString::fromUtf8(QTest::currentDataTag()));
        const auto failure = failureOf([&] { source->cubeSchema(broken); });
        VERIFY_FAILURE(failure, code, expected);
        QCOMPARE(failureOf([&] { source->cubeSchema(broken); })->description(),
                 failure->description());
        QCOMPARE(source->cubeSchema(position("Good"))->dimensions.size(), 2);
    }

    // Each source with its cubes as listed, the positions of the cubes whose schema it can
    // deliver (the server's recorded answers are the cube Sales'), and the dimensions of the
    // first of those, in order.
    void keepsTheContract_data()
    {
        QTest::addColumn<QString>("dataSource");
        QTest::addColumn<QString>("cubes");
        QTest::addColumn<QList<int>>("readable");
        QTest::addColumn<QString>("dimensions");
        // Of the second dimension's first level: a server's requests for them, or the failure.
        QTest::addColumn<QString>("members");
        const QString none = "This catalog lists no members: connect to an OLAP server to "
                             "choose members";
        const auto row
            = [](const char *name, const QString &source, const char *cubes,
                 const QList<int> &readable, const char *dimensions, const QString &members) {
                  QTest::newRow(name) << source << cubes << readable << dimensions << members;
              };
        mServer.setHandler(test::recordedAnswer); // the cube Sales only
        row("sample", "local", "Budget,HR,Sales,Warehouse,Warehouse and Sales", { 0, 1, 2, 3, 4 },
            "[Measures],[Account],[Category],[Store],[Time]", none);
        row("schema file", test::schemaPath("shapes.xml"),
            "budget lines,Combined,Counts Only,Inventory,Loose Ends,Sales", { 1, 0, 2, 3, 4, 5 },
            "[Measures],[Store],[Size [sqft]]],[Product]", none);
        row("server", mServer.url().toString(), "Budget,Sales,Warehouse,Warehouse and Sales", { 1 },
            "[Measures],[Store],[Time],[Product],[Store Type]", "1");
    }

    void keepsTheContract()
    {
        QFETCH(QString, dataSource);
        QFETCH(QList<int>, readable);
        const auto source = openSource("Provider=MSOLAP;Data Source=" + dataSource);
        const Catalog catalog = catalogOver(source);

        // The order is the source's, and the catalog keeps it.
        QStringList listed, dimensions;
        for (const CubeDef &cube : catalog.cubeDefs())
            listed << cube.name();
        QTEST(listed.join(u','), "cubes");
        const Collection<Dimension> firstDimensions
            = catalog.cubeDefs().item(readable.first()).dimensions();
        for (const Dimension &dimension : firstDimensions)
            dimensions << dimension.uniqueName();
        QTEST(dimensions.join(u','), "dimensions");
        // Beyond the measures, members are a server's to list; the others say where to go.
        const Level level = firstDimensions.item(1).hierarchies().item(0).levels().item(0);
        const int asked = source->requestCount();
        const auto membersFailure = failureOf([&] { level.members(); });
        QTEST(membersFailure ? membersFailure->description()
                             : QString::number(source->requestCount() - asked),
              "members");

        // A position outside the list fails with one code, whatever the source.
        for (int position : { -1, int(listed.size()) })
            VERIFY_FAILURE(failureOf([&] { source->cubeSchema(position); }),
                           CatalogFailure::ItemOutOfRange, u"");

        for (int position : readable) {
            // Read when first asked for and kept: asking again sends nothing, gives the same.
            const auto schema = source->cubeSchema(position);
            const int requests = source->requestCount();
            QCOMPARE(source->cubeSchema(position), schema);
            QCOMPARE(source->requestCount(), requests);

            // Measures first, the only dimension with members; each level inside its
            // hierarchy (the trees key their nodes on these names).
            QCOMPARE(schema->dimensions.first().uniqueName, u"[Measures]");
            for (const DimensionInfo &dimension : schema->dimensions.mid(1)) {
                for (const HierarchyInfo &hierarchy : dimension.hierarchies) {
                    for (const LevelInfo &level : hierarchy.levels)
                        QVERIFY2(level.uniqueName.startsWith(hierarchy.uniqueName + ".[")
                                     && level.members.isEmpty(),
                                 qPrintable(level.uniqueName));
                }
            }
        }
    }

    // The cube list is read once per catalog binding, each cube's schema on its first use, and
    // the objects hold what they need when catalog, connection and source are gone.
    void catalogReadsOnFirstUse()
    {
        const auto source = salesSource();
        Catalog catalog = catalogOver(source);
        QCOMPARE(source->cubesCalls, 0);
        const CubeDefs cubes = Catalog(catalog).cubeDefs();
        catalog.cubeDefs();
        catalog.setActiveConnection(Connection::fromDataSource(source));
        catalog.cubeDefs();
        QCOMPARE(source->cubesCalls, 2);
        QCOMPARE(cubes.item(2).dimensions().count(), 1);
        const Dimension store = cubes.item(0).dimensions().item(1);
        // None read with the cube list; each by its position, not its name.
        QCOMPARE(source->schemaCalls, (QList<int> { 2, 0 }));
        const Level country = store.hierarchies().item(0).levels().item(1);
        catalog = Catalog();
        const Level measures
            = cubes.item(0).dimensions().item(0).hierarchies().item(0).levels().item(0);
        QCOMPARE(
            QStringList({ cubes.item(0).description(), store.uniqueName(),
                          store.hierarchies().item(1).name(), country.uniqueName(),
                          measures.members().item(1).name() }),
            QStringList({ "Sales cube", "[Store]", "Store.1", "[Store].[Country]", "Profit" }));
    }

    void catalogMisuseFails_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<qint32>("code");
        QTest::addColumn<QString>("expected");
        const auto add = [](const char *name, qint32 code, const char *part, Operation operation) {
            QTest::newRow(name) << operation << code << QString::fromUtf8(part);
        };
        using namespace CatalogFailure;
        add("closed connection", NotOpen, "not open", [] { Connection().dataSource(); });
        // Copies of a connection share it, open or not.
        add("opening a copy of an open connection", AlreadyOpen, "The connection is already open.",
            [] {
                Connection connection;
                const Connection copy = connection;
                connection.open(QStringLiteral("data source=local"));
                Connection(copy).open(QStringLiteral("data source=local"));
            });
        add("binding a closed connection", NotOpen, "not open",
            [] { Catalog().setActiveConnection(Connection()); });
        add("catalog without a connection", NotOpen, "no active connection",
            [] { Catalog().cubeDefs(); });
        add("unset object", ObjectNotSet, "The level object is not set.", [] { Level().name(); });
        add("unset dimension", ObjectNotSet, "The dimension object is not set.",
            [] { Dimension().hierarchies(); });
        add("unset cube", ObjectNotSet, "cube definition", [] { CubeDef().dimensions(); });
        const CubeDefs cubes = catalogOver(salesSource()).cubeDefs();
        add("cube after the last", ItemOutOfRange,
            "no item 3 among the cubes of catalog \"Fake\": they are numbered 0 to 2.",
            [=] { cubes.item(3); });
        add("cube before the first", ItemOutOfRange, "no item -1", [=] { cubes.item(-1); });
        add("hierarchy of a dimension without one", ItemOutOfRange,
            "no item 0 among the hierarchies of dimension [Flat]: there are none.",
            [=] { cubes.item(2).dimensions().item(0).hierarchies().item(0); });
        add("cube without a schema", InvalidSchema, "no schema for the cube \"Sales\"",
            [=] { cubes.item(1).dimensions(); });
    }

    void catalogMisuseFails()
    {
        QFETCH(Operation, operation);
        QFETCH(qint32, code);
        QFETCH(QString, expected);
        VERIFY_FAILURE(failureOf(operation), code, expected);
    }

    // Listing the cubes or reading one: the failure passes unchanged and is not remembered.
    void sourceFailuresPassUnchanged()
    {
        for (const auto failAt :
             { FakeDataSource::FailAt::Cubes, FakeDataSource::FailAt::CubeSchema }) {
            const auto source = salesSource();
            const Catalog catalog = catalogOver(source);
            source->failAt = failAt;
            const auto failure = failureOf([&] { catalog.cubeDefs().item(0).dimensions(); });
            VERIFY_FAILURE(failure, source->failure.code(), source->failure.description());
            QCOMPARE(failure->source(), source->failure.source());
            source->failAt = FakeDataSource::FailAt::Nothing;
            QCOMPARE(catalog.cubeDefs().item(0).dimensions().count(), 2);
        }
    }

private:
    test::FakeHttpServer mServer;
    // A folder whose name needs quoting in a connection string, with files made for the tests.
    QTemporaryDir mDir { QDir::tempPath() + QStringLiteral("/with space;and 'quotes'-XXXXXX") };
    QString path(const QString &name) const
    {
        return mDir.filePath(name);
    }
    QString write(const QString &name, const QByteArray &text) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return file.fileName();
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_catalog_connection.moc"
