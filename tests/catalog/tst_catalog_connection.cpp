// Connection strings as parsed and as quoted in messages; catalogs read from schema files: what
// they hold, and every way a file, a cube or a connection string can be wrong. What every
// source promises: the contract test.
#include "catalog/connectionstring.h"
#include "catalog/schemadatasource.h"
#include "catalogtesting.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace mdx;
using test::failureOf;
using test::schemaPath;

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

} // namespace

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

    // Only the password's value is hidden; the words around it stay.
    void withoutPassword_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        textRow("pairs", "uid=a;Password = a b;PWD='it''s;a';pwd=\"a\"\"b\";x=a",
                "uid=a;Password = ****;PWD=****;pwd=****;x=a");
        textRow("quoted address", "at \"http://a:b@c@h/x?a=1&pwd=a b&b=a\" is a",
                "at \"http://a:****@h/x?a=1&pwd=****&b=a\" is a");
        textRow("address made a path", "/a/ftp:/a:a@h/password", "/a/ftp:/a:****@h/password");
        textRow("nothing to hide", "Password; pwd= ;http://a@h/", "Password; pwd= ;http://a@h/");
    }

    void withoutPassword()
    {
        QFETCH(QString, text);
        QTEST(mdx::withoutPassword(text), "shown");
    }

    void provider()
    {
        for (const auto &[text, olap] :
             { std::pair(" MsOlap.10 ", true), std::pair("MSOLAP", true),
               std::pair("MSOLAP.", false), std::pair("SQLOLEDB", false) })
            QVERIFY2(isOlapProvider(QString::fromLatin1(text)) == olap, text);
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
        row("sample, by catalog", "data source=local;catalog=foodmart 2000", 0, "FoodMart 2000|5");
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
             "Cube \"A%L2\" of the schema file \"$\", line 2: the dimension usage \"D%%\" "
             "refers to the shared dimension \"No\", which the schema does not define.");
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
        QVERIFY(failure->description().contains(u"brokencubes.xml"));
        QCOMPARE(failure->source(), FailureSource::SchemaFile);
        QCOMPARE(failureOf([&] { source->cubeSchema(broken); })->description(),
                 failure->description());
        QCOMPARE(source->cubeSchema(position("Good"))->dimensions.size(), 2);
    }

private:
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
