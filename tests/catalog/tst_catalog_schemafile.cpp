#include "catalog/catalog.h"
#include "catalog/failurecodes.h"
#include "catalog/schemadatasource.h"
#include "catalogtesting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

using namespace mdx;
using mdx::test::failureOf;
using mdx::test::schemaPath;

namespace {

const QString DefaultString
    = QStringLiteral("provider=msolap;data source=local;initial catalog=foodmart 2000");

CubeDefs cubesOf(const QString &connectionString)
{
    Connection connection;
    connection.open(connectionString);
    Catalog catalog;
    catalog.setActiveConnection(connection);
    return catalog.cubeDefs();
}

CubeDefs cubesOfFile(const QString &fileName)
{
    return cubesOf(QStringLiteral("Provider=MSOLAP;Data Source=\"%1\"").arg(schemaPath(fileName)));
}

CubeDef cubeNamed(const CubeDefs &cubes, const QString &name)
{
    for (const CubeDef &cube : cubes) {
        if (cube.name() == name)
            return cube;
    }
    qFatal("no cube %s", qPrintable(name));
}

// One line per dimension: "Name: level, level" over its first hierarchy; the measures
// dimension adds " = measure, measure". With unique names when asked.
QStringList outline(const CubeDef &cube, bool uniqueNames = false)
{
    QStringList lines;
    for (const Dimension &dimension : cube.dimensions()) {
        QString line = uniqueNames ? dimension.uniqueName() : dimension.name();
        QStringList levels;
        QStringList members;
        const Collection<Hierarchy> hierarchies = dimension.hierarchies();
        if (hierarchies.count() > 0) {
            for (const Level &level : hierarchies.item(0).levels()) {
                levels << (uniqueNames ? level.uniqueName() : level.name());
                for (const Member &member : level.members())
                    members << member.name();
            }
        }
        line += QStringLiteral(": ") + levels.join(u", ");
        if (!members.isEmpty())
            line += QStringLiteral(" = ") + members.join(u", ");
        lines << line;
    }
    return lines;
}

QStringList cubeNames(const CubeDefs &cubes)
{
    QStringList names;
    for (const CubeDef &cube : cubes)
        names << cube.name();
    return names;
}

const QString StoreLevels
    = QStringLiteral("Store: (All), Store Country, Store State, Store City, Store Name");
const QString ProductLevels
    = QStringLiteral("Product: (All), Product Family, Product Department, Product Category, "
                     "Product Subcategory, Brand Name, Product Name");
const QString TimeLevels = QStringLiteral("Time: Year, Quarter, Month");

} // namespace

class TestSchemaFile : public QObject
{
    Q_OBJECT

private slots:
    void sampleCubes();
    void sampleDimensions_data();
    void sampleDimensions();
    void sampleUniqueNames();
    void sampleCatalogChoice_data();
    void sampleCatalogChoice();
    void sampleReadsLikeAFile();

    void shapesCubeList();
    void shapesOutline_data();
    void shapesOutline();
    void secondHierarchy();
    void oddShapesStayReachable();
    void fileForms();
    void initialCatalogMustMatch();

    void openFailures_data();
    void openFailures();
    void cubeFailures_data();
    void cubeFailures();
    void generatedFiles();
    void connectionFailures_data();
    void connectionFailures();
    void passwordNeverShown_data();
    void passwordNeverShown();
};

void TestSchemaFile::sampleCubes()
{
    const CubeDefs cubes = cubesOf(DefaultString);
    QStringList listed;
    for (const CubeDef &cube : cubes)
        listed << cube.name() + u'|' + cube.description();
    QCOMPARE(
        listed,
        (QStringList { "Budget|FoodMart 2000 - Budget Planing", "HR|FoodMart 2000 - HR Salary Cube",
                       "Sales|FoodMart 2000 - Sales Reporting",
                       "Warehouse|FoodMart 2000 - Warehouse Cube", "Warehouse and Sales|" }));
}

void TestSchemaFile::sampleDimensions_data()
{
    QTest::addColumn<QString>("cube");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("Sales") << "Sales"
                           << QStringList {
                                  "Measures: MeasuresLevel = Unit Sales, Store Cost, Store Sales, "
                                  "Sales Count, Store Sales Net, Profit, Sales Average",
                                  StoreLevels,
                                  TimeLevels,
                                  ProductLevels,
                                  "Promotion Media: (All), Media Type",
                                  "Promotions: (All), Promotion Name",
                                  "Customers: (All), Country, State Province, City, Name",
                                  "Education Level: (All), Education Level",
                                  "Gender: (All), Gender",
                                  "Marital Status: (All), Marital Status",
                                  "Store Size in SQFT: (All), Store Sqft",
                                  "Store Type: (All), Store Type",
                                  "Yearly Income: (All), Yearly Income",
                              };
    QTest::newRow("Warehouse")
        << "Warehouse"
        << QStringList {
               "Measures: MeasuresLevel = Store Invoice, Supply Time, Warehouse Cost, "
               "Warehouse Sales, Units Shipped, Units Ordered, Warehouse Profit",
               StoreLevels,
               "Store Size in SQFT: (All), Store Sqft",
               "Store Type: (All), Store Type",
               TimeLevels,
               ProductLevels,
               "Warehouse: (All), Country, State Province, City, Warehouse Name",
           };
    QTest::newRow("HR") << "HR"
                        << QStringList {
                               "Measures: MeasuresLevel = Org Salary, Count, Number of Employees, "
                               "Employee Salary, Avg Salary",
                               TimeLevels,
                               StoreLevels,
                               "Pay Type: (All), Pay Type",
                               "Store Type: (All), Store Type",
                               "Position: (All), Management Role, Position Title",
                               "Department: (All), Department Description",
                               "Employees: (All), Employee Id",
                           };
    QTest::newRow("Budget") << "Budget"
                            << QStringList {
                                   "Measures: MeasuresLevel = Amount",
                                   "Account: (All), Account",
                                   "Category: (All), Category",
                                   StoreLevels,
                                   TimeLevels,
                               };
    QTest::newRow("Warehouse and Sales")
        << "Warehouse and Sales"
        << QStringList {
               "Measures: MeasuresLevel = Sales Count, Store Cost, Store Sales, Unit Sales, "
               "Store Invoice, Supply Time, Units Ordered, Units Shipped, Warehouse Cost, "
               "Warehouse Profit, Warehouse Sales, Profit, Average Warehouse Sale",
               "Customers: (All), Country, State Province, City, Name",
               "Education Level: (All), Education Level",
               "Gender: (All), Gender",
               "Marital Status: (All), Marital Status",
               ProductLevels,
               "Promotion Media: (All), Media Type",
               "Promotions: (All), Promotion Name",
               StoreLevels,
               TimeLevels,
               "Yearly Income: (All), Yearly Income",
               "Warehouse: (All), Country, State Province, City, Warehouse Name",
           };
}

void TestSchemaFile::sampleDimensions()
{
    QFETCH(QString, cube);
    QTEST(outline(cubeNamed(cubesOf(DefaultString), cube)), "expected");
}

void TestSchemaFile::sampleUniqueNames()
{
    const QStringList sales = outline(cubeNamed(cubesOf(DefaultString), u"Sales"_qs), true);
    QCOMPARE(sales.size(), 13);
    QCOMPARE(sales.at(0),
             u"[Measures]: [Measures].[MeasuresLevel] = Unit Sales, Store Cost, "
             u"Store Sales, Sales Count, Store Sales Net, Profit, Sales Average");
    QCOMPARE(sales.at(1),
             u"[Store]: [Store].[(All)], [Store].[Store Country], "
             u"[Store].[Store State], [Store].[Store City], [Store].[Store Name]");
    QCOMPARE(sales.at(2), u"[Time]: [Time].[Year], [Time].[Quarter], [Time].[Month]");
    QCOMPARE(sales.at(8), u"[Gender]: [Gender].[(All)], [Gender].[Gender]");
    QCOMPARE(sales.at(10),
             u"[Store Size in SQFT]: [Store Size in SQFT].[(All)], "
             u"[Store Size in SQFT].[Store Sqft]");
}

void TestSchemaFile::sampleCatalogChoice_data()
{
    QTest::addColumn<QString>("connectionString");
    QTest::addColumn<QString>("failure"); // empty: opens FoodMart 2000

    QTest::newRow("the default") << DefaultString << "";
    QTest::newRow("no initial catalog") << "provider=MSOLAP.2;data source=LOCAL"
                                        << "";
    QTest::newRow("upper case catalog") << "data source=Local;Catalog=FOODMART 2000"
                                        << "";
    QTest::newRow("unknown catalog")
        << "provider=msolap;data source=local;initial catalog=Adventure Works"
        << "The local data source has no catalog \"Adventure Works\". Its catalogs are: "
           "\"FoodMart 2000\".";
    QTest::newRow("catalog name with extra space")
        << "data source=local;initial catalog=\"foodmart  2000\""
        << "no catalog";
}

void TestSchemaFile::sampleCatalogChoice()
{
    QFETCH(QString, connectionString);
    QFETCH(QString, failure);
    Connection connection;
    const auto raised = failureOf([&] { connection.open(connectionString); });
    if (failure.isEmpty()) {
        QVERIFY2(!raised, raised ? qPrintable(raised->description()) : "");
        QCOMPARE(connection.dataSource()->catalogName(), u"FoodMart 2000");
        return;
    }
    QVERIFY(raised);
    QCOMPARE(raised->code(), CatalogFailure::CatalogNotFound);
    QVERIFY2(raised->description().contains(failure), qPrintable(raised->description()));
    QVERIFY(!connection.isOpen());
}

void TestSchemaFile::sampleReadsLikeAFile()
{
    // The sample is an ordinary schema file: read from disk it gives the same catalog.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("foodmart.xml"));
    QVERIFY(QFile::copy(QStringLiteral(":/mdx/samples/foodmart-2000.xml"), copy));
    const CubeDefs fromFile = cubesOf(QStringLiteral("data source=") + copy);
    const CubeDefs embedded = cubesOf(DefaultString);
    QCOMPARE(fromFile.count(), embedded.count());
    for (int i = 0; i < embedded.count(); ++i)
        QCOMPARE(outline(fromFile.item(i), true), outline(embedded.item(i), true));
}

void TestSchemaFile::shapesCubeList()
{
    // Listed by name, letter case aside, as servers list them; the disabled cube is left out.
    QStringList listed;
    for (const CubeDef &cube : cubesOfFile(QStringLiteral("shapes.xml")))
        listed << cube.name() + u'|' + cube.description();
    QCOMPARE(listed,
             (QStringList { "budget lines|", "Combined|Sales and inventory", "Counts Only|",
                            "Inventory|Stock on hand", "Loose Ends|",
                            "Sales|Sales by store and week" }));
}

void TestSchemaFile::shapesOutline_data()
{
    QTest::addColumn<QString>("cube");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("private and shared dimensions, odd names, calculated measures")
        << "Sales"
        << QStringList {
               "[Measures]: [Measures].[MeasuresLevel] = Unit Sales, Sales [Net], Store Cost, "
               "Profit, Margin",
               "[Store]: [Store].[(All)], [Store].[Store Country], [Store].[Store City]",
               "[measures]: [measures].[(All)], [measures].[Kind]",
               "[Time]: [Time].[Year], [Time].[Quarter]",
               "[Size [sqft]]]: [Size [sqft]]].[Every Size], [Size [sqft]]].[Band [m2]]]",
           };
    QTest::newRow("a shared dimension used under another name")
        << "Inventory"
        << QStringList {
               "[Measures]: [Measures].[MeasuresLevel] = Units",
               "[Warehouse Store]: [Warehouse Store].[(All)], [Warehouse Store].[Store "
               "Country], [Warehouse Store].[Store City]",
               "[Product]: [Product].[(All)], [Product].[Category]",
           };
    QTest::newRow("virtual cube")
        << "Combined"
        << QStringList {
               "[Measures]: [Measures].[MeasuresLevel] = Units, Sales [Net], Profit, "
               "Units per Sale",
               "[Store]: [Store].[(All)], [Store].[Store Country], [Store].[Store City]",
               "[Size [sqft]]]: [Size [sqft]]].[Every Size], [Size [sqft]]].[Band [m2]]]",
               "[Product]: [Product].[(All)], [Product].[Category]",
           };
}

void TestSchemaFile::shapesOutline()
{
    QFETCH(QString, cube);
    QTEST(outline(cubeNamed(cubesOfFile(QStringLiteral("shapes.xml")), cube), true), "expected");
}

void TestSchemaFile::secondHierarchy()
{
    const Dimension time
        = cubeNamed(cubesOfFile(QStringLiteral("shapes.xml")), u"Sales"_qs).dimensions().item(3);
    const Collection<Hierarchy> hierarchies = time.hierarchies();
    QCOMPARE(hierarchies.count(), 2);
    QCOMPARE(hierarchies.item(0).name(), u"Time");
    QCOMPARE(hierarchies.item(0).uniqueName(), u"[Time]");
    QCOMPARE(hierarchies.item(1).name(), u"Time.Weekly");
    QCOMPARE(hierarchies.item(1).uniqueName(), u"[Time.Weekly]");
    QStringList weekly;
    for (const Level &level : hierarchies.item(1).levels())
        weekly << level.name() + u' ' + level.uniqueName();
    QCOMPARE(weekly,
             (QStringList { "All Weeks [Time.Weekly].[All Weeks]", "Year [Time.Weekly].[Year]",
                            "Week [Time.Weekly].[Week]" }));
}

void TestSchemaFile::oddShapesStayReachable()
{
    const CubeDefs cubes = cubesOfFile(QStringLiteral("shapes.xml"));
    // A cube with measures only has just the measures dimension; the window decides about it.
    QCOMPARE(outline(cubeNamed(cubes, u"Counts Only"_qs)),
             QStringList { "Measures: MeasuresLevel = Rows" });

    // A dimension without a hierarchy is listed; asking for its first hierarchy fails.
    const Dimension unfinished = cubeNamed(cubes, u"Loose Ends"_qs).dimensions().item(1);
    QCOMPARE(unfinished.uniqueName(), u"[Unfinished]");
    QCOMPARE(unfinished.hierarchies().count(), 0);
    const auto failure = failureOf([&] { unfinished.hierarchies().item(0); });
    QVERIFY(failure);
    QCOMPARE(failure->code(), CatalogFailure::ItemOutOfRange);
    QVERIFY(failure->description().contains(u"hierarchies of dimension [Unfinished]"));

    // A schema without cubes opens; its empty cube list is the window's to refuse.
    const CubeDefs none = cubesOfFile(QStringLiteral("nocubes.xml"));
    QCOMPARE(none.count(), 0);
    QVERIFY(failureOf([&] { none.item(0); }));
}

void TestSchemaFile::fileForms()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/with space;and 'quotes'-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("shapes copy.xml"));
    QVERIFY(QFile::copy(schemaPath(QStringLiteral("shapes.xml")), copy));
    QString quoted = copy;
    quoted.replace(u'\'', QStringLiteral("''"));

    QCOMPARE(cubesOf(QStringLiteral("data source='%1'").arg(quoted)).count(), 6);
    QCOMPARE(cubesOf(QStringLiteral("data source=\"%1\"").arg(QUrl::fromLocalFile(copy).toString()))
                 .count(),
             6);

    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const auto relative = failureOf([] { cubesOf(QStringLiteral("data source=shapes copy.xml")); });
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY2(!relative, relative ? qPrintable(relative->description()) : "");
}

void TestSchemaFile::initialCatalogMustMatch()
{
    const QString file = schemaPath(QStringLiteral("shapes.xml"));
    QCOMPARE(cubesOf(QStringLiteral("data source=%1;initial catalog=SHAPES").arg(file)).count(), 6);
    const auto failure = failureOf(
        [&] { cubesOf(QStringLiteral("data source=%1;initial catalog=FoodMart").arg(file)); });
    QVERIFY(failure);
    QCOMPARE(failure->code(), CatalogFailure::CatalogNotFound);
    QVERIFY2(failure->description().contains(u"holds the catalog \"Shapes\", not \"FoodMart\""),
             qPrintable(failure->description()));
}

void TestSchemaFile::openFailures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint32>("code");
    QTest::addColumn<QString>("expected");

    QTest::newRow("missing") << schemaPath("missing.xml") << CatalogFailure::FileNotReadable
                             << "there is no file \"" + schemaPath("missing.xml") + '"';
    QTest::newRow("folder") << schemaPath("") << CatalogFailure::FileNotReadable
                            << "is a folder, not a file";
    QTest::newRow("device") << "/dev/zero" << CatalogFailure::FileNotReadable
                            << "\"/dev/zero\" is not a plain file";
    QTest::newRow("empty") << schemaPath("empty.xml") << CatalogFailure::NotWellFormed
                           << "empty.xml\" is empty.";
    QTest::newRow("blank") << schemaPath("blank.xml") << CatalogFailure::NotWellFormed
                           << "contains no XML";
    QTest::newRow("truncated") << schemaPath("truncated.xml") << CatalogFailure::NotWellFormed
                               << "the file may be truncated";
    QTest::newRow("not XML") << schemaPath("notxml.xml") << CatalogFailure::NotWellFormed
                             << "is not well-formed XML";
    QTest::newRow("mismatched tags")
        << schemaPath("mismatched.xml") << CatalogFailure::NotWellFormed
        << "not well-formed XML at line 5, column 9: ";
    QTest::newRow("a second root")
        << schemaPath("trailing.xml") << CatalogFailure::NotWellFormed << "at line 3, column";
    QTest::newRow("entity expansion")
        << schemaPath("entities.xml") << CatalogFailure::NotWellFormed << "not well-formed XML";
    QTest::newRow("not a schema") << schemaPath("notaschema.xml") << CatalogFailure::NotASchema
                                  << "its root element is <html>, where <Schema> was expected";
    QTest::newRow("schema without name")
        << schemaPath("noname.xml") << CatalogFailure::InvalidSchema
        << "line 2: the <Schema> element has no name.";
    QTest::newRow("level without name")
        << schemaPath("levelnoname.xml") << CatalogFailure::InvalidSchema
        << "line 5: the <Level> element has no name.";
    QTest::newRow("bad boolean") << schemaPath("badboolean.xml") << CatalogFailure::InvalidSchema
                                 << "the hasAll attribute of <Hierarchy> must be \"true\" or "
                                    "\"false\", not \"yes\".";
    QTest::newRow("shared dimension twice")
        << schemaPath("twinshared.xml") << CatalogFailure::InvalidSchema
        << "line 6: the shared dimension \"Store\" is already defined at line 3.";
    QTest::newRow("usage without source")
        << schemaPath("usagewithoutsource.xml") << CatalogFailure::InvalidSchema
        << "the dimension usage \"Store\" has no source.";
}

void TestSchemaFile::openFailures()
{
    QFETCH(QString, file);
    QFETCH(qint32, code);
    QFETCH(QString, expected);
    if (!QFile::exists(file) && file.startsWith(u"/dev/"))
        QSKIP("no such device here");
    Connection connection;
    QElapsedTimer timer;
    timer.start();
    const auto failure = failureOf([&] { connection.open(QStringLiteral("data source=") + file); });
    QVERIFY(failure);
    QVERIFY(timer.elapsed() < 5000);
    QCOMPARE(failure->code(), code);
    QVERIFY2(failure->description().contains(expected), qPrintable(failure->description()));
    QVERIFY(!connection.isOpen());
}

void TestSchemaFile::cubeFailures_data()
{
    QTest::addColumn<QString>("cube");
    QTest::addColumn<qint32>("code");
    QTest::addColumn<QString>("expected");

    QTest::newRow("unknown shared dimension")
        << "Unknown Usage" << CatalogFailure::UnknownReference
        << "the dimension usage \"Region\" refers to the shared dimension \"Regions\", "
           "which the schema does not define.";
    QTest::newRow("nothing in it") << "Empty" << CatalogFailure::InvalidSchema
                                   << "the cube defines no dimensions and no measures.";
    QTest::newRow("hierarchy without levels") << "No Levels" << CatalogFailure::InvalidSchema
                                              << "the hierarchy [Flat] of dimension \"Flat\" "
                                                 "has no levels.";
    QTest::newRow("two dimensions of one name")
        << "Twin Dimensions" << CatalogFailure::DuplicateUniqueName
        << "two dimensions have the unique name [Colour].";
    QTest::newRow("two levels of one name") << "Twin Levels" << CatalogFailure::DuplicateUniqueName
                                            << "two levels have the unique name [Size].[Band].";
    QTest::newRow("all level named like a level")
        << "All Clash" << CatalogFailure::DuplicateUniqueName
        << "two levels have the unique name [Size].[Band].";
    QTest::newRow("calculated measure named like a stored one")
        << "Twin Measures" << CatalogFailure::DuplicateUniqueName
        << "two measures have the unique name [Measures].[Amount].";
    QTest::newRow("a dimension named Measures")
        << "Own Measures" << CatalogFailure::DuplicateUniqueName
        << "two dimensions have the unique name [Measures].";
    QTest::newRow("virtual: unknown cube")
        << "Virtual Unknown Cube" << CatalogFailure::UnknownReference
        << "the virtual cube dimension \"Colour\" comes from "
           "the cube \"Nowhere\", which the schema does not "
           "define.";
    QTest::newRow("virtual: unknown shared dimension")
        << "Virtual Unknown Shared" << CatalogFailure::UnknownReference
        << "the virtual cube dimension \"Texture\" names no cube and the schema has no "
           "shared dimension of that name.";
    QTest::newRow("virtual: unknown dimension of a cube")
        << "Virtual Unknown Dimension" << CatalogFailure::UnknownReference
        << "the cube \"Good\" has no dimension \"Texture\".";
    QTest::newRow("virtual: unknown measure")
        << "Virtual Unknown Measure" << CatalogFailure::UnknownReference
        << "the cube \"Good\" has no measure \"Weight\".";
    QTest::newRow("virtual: measure name")
        << "Virtual Bad Measure Name" << CatalogFailure::InvalidSchema
        << "the virtual cube measure \"Amount\" is not named "
           "like [Measures].[Measure Name].";
    QTest::newRow("virtual: measure without cube")
        << "Virtual Measure Without Cube" << CatalogFailure::InvalidSchema
        << "names no cube (cubeName)";
    QTest::newRow("virtual over a broken cube")
        << "Virtual Of Broken" << CatalogFailure::UnknownReference << "Cube \"Unknown Usage\"";
}

void TestSchemaFile::cubeFailures()
{
    QFETCH(QString, cube);
    QFETCH(qint32, code);
    QFETCH(QString, expected);
    const CubeDefs cubes = cubesOfFile(QStringLiteral("brokencubes.xml"));
    const CubeDef broken = cubeNamed(cubes, cube);
    const auto failure = failureOf([&] { broken.dimensions(); });
    QVERIFY(failure);
    QCOMPARE(failure->code(), code);
    QCOMPARE(failure->source(), CatalogSource::SchemaFile);
    QVERIFY2(failure->description().contains(expected), qPrintable(failure->description()));
    QVERIFY2(failure->description().contains(u"brokencubes.xml"),
             qPrintable(failure->description()));
    // Asking again fails the same way; the fault does not reach the other cubes.
    QCOMPARE(failureOf([&] { broken.dimensions(); })->description(), failure->description());
    QCOMPARE(outline(cubeNamed(cubes, u"Good"_qs)),
             (QStringList { "Measures: MeasuresLevel = Amount", "Colour: (All), Shade" }));
}

void TestSchemaFile::generatedFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto openFile = [](const QString &path) {
        return failureOf([&] { cubesOf(QStringLiteral("data source=") + path); });
    };

    // Too large: refused by its size, without reading it (the file is sparse).
    QFile huge(dir.filePath(QStringLiteral("huge.xml")));
    QVERIFY(huge.open(QIODevice::WriteOnly));
    QVERIFY(huge.write("<Schema name=\"Huge\">") > 0);
    QVERIFY(huge.resize(MaxSchemaFileSize + 1));
    huge.close();
    QElapsedTimer timer;
    timer.start();
    auto failure = openFile(huge.fileName());
    QVERIFY(failure);
    QVERIFY(timer.elapsed() < 2000);
    QCOMPARE(failure->code(), CatalogFailure::FileTooLarge);
    QVERIFY2(failure->description().contains(u"is 256 MiB; schema files larger than 256 MiB are "
                                             u"not read"),
             qPrintable(failure->description()));

    // Deep nesting of elements the catalog skips is read without trouble.
    QFile deep(dir.filePath(QStringLiteral("deep.xml")));
    QVERIFY(deep.open(QIODevice::WriteOnly));
    deep.write("<Schema name=\"Deep\">");
    for (int i = 0; i < 20000; ++i)
        deep.write("<Role>");
    for (int i = 0; i < 20000; ++i)
        deep.write("</Role>");
    deep.write("<Cube name=\"After\"><Measure name=\"M\"/></Cube></Schema>");
    deep.close();
    QCOMPARE(cubeNames(cubesOf(QStringLiteral("data source=") + deep.fileName())),
             QStringList { "After" });

    // A pipe nobody writes to would block a reader for ever; it is refused.
    const QString fifo = dir.filePath(QStringLiteral("pipe.xml"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    failure = openFile(fifo);
    QVERIFY(failure);
    QVERIFY2(failure->description().contains(u"is not a plain file"),
             qPrintable(failure->description()));

    // A file the user may not read.
    const QString locked = dir.filePath(QStringLiteral("locked.xml"));
    QVERIFY(QFile::copy(schemaPath(QStringLiteral("shapes.xml")), locked));
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    if (::access(QFile::encodeName(locked).constData(), R_OK) == 0)
        QSKIP("running with rights that read any file");
    failure = openFile(locked);
    QVERIFY(failure);
    QCOMPARE(failure->code(), CatalogFailure::FileNotReadable);
    QVERIFY2(failure->description().contains(u"cannot be read"),
             qPrintable(failure->description()));
}

void TestSchemaFile::connectionFailures_data()
{
    QTest::addColumn<QString>("connectionString");
    QTest::addColumn<qint32>("code");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << "" << CatalogFailure::EmptyConnectionString
                           << "The connection string is empty.";
    QTest::newRow("malformed") << "provider=msolap;data source"
                               << CatalogFailure::MalformedConnectionString << "at character 17";
    QTest::newRow("another provider")
        << "Provider=SQLOLEDB.1;Data Source=local" << CatalogFailure::UnsupportedProvider
        << "The provider \"SQLOLEDB.1\" is not supported";
    QTest::newRow("no data source")
        << "provider=msolap;initial catalog=foodmart 2000" << CatalogFailure::NoDataSource
        << "The connection string names no Data Source.";
    QTest::newRow("a server name")
        << "provider=msolap;data source=olapserver01" << CatalogFailure::FileNotReadable
        << "The data source \"olapserver01\" is neither \"local\", an "
           "http(s) URL nor an existing file";
}

void TestSchemaFile::connectionFailures()
{
    QFETCH(QString, connectionString);
    QFETCH(qint32, code);
    QFETCH(QString, expected);
    Connection connection;
    const auto failure = failureOf([&] { connection.open(connectionString); });
    QVERIFY(failure);
    QCOMPARE(failure->code(), code);
    QVERIFY(!failure->source().isEmpty());
    QVERIFY2(failure->description().contains(expected), qPrintable(failure->description()));
    QVERIFY(!connection.isOpen());
}

void TestSchemaFile::passwordNeverShown_data()
{
    QTest::addColumn<QString>("connectionString");
    QTest::addColumn<QString>("passwordArgument");

    const QString shapes = schemaPath(QStringLiteral("shapes.xml"));
    QTest::newRow("provider") << "provider=Zx9-secret;password=Zx9-secret"
                              << "";
    QTest::newRow("file name") << "data source=/nowhere/Zx9-secret.xml;pwd=Zx9-secret"
                               << "";
    QTest::newRow("server URL")
        << "data source=http://ann:Zx9-secret@127.0.0.1:1/xmla;pwd=Zx9-secret"
        << "";
    QTest::newRow("server URL, no password key")
        << "data source=https://ann:Zx9-secret@127.0.0.1:1/xmla"
        << "";
    QTest::newRow("sample catalog") << "data source=local;catalog=Zx9-secret;password=Zx9-secret"
                                    << "";
    QTest::newRow("file catalog") << "data source=" + shapes + ";catalog=Zx9-secret;pwd=Zx9-secret"
                                  << "";
    QTest::newRow("malformed after it") << "password='Zx9-secret';data source"
                                        << "";
    QTest::newRow("unterminated quote") << "provider=msolap;password=\"Zx9-secret"
                                        << "";
    QTest::newRow("argument only") << "data source=/nowhere/Zx9-secret.xml"
                                   << "Zx9-secret";
    QTest::newRow("argument overrides the string")
        << "data source=/Zx9-old/Zx9-secret.xml;password=Zx9-old"
        << "Zx9-secret";
}

void TestSchemaFile::passwordNeverShown()
{
    QFETCH(QString, connectionString);
    QFETCH(QString, passwordArgument);
    Connection connection;
    const auto failure
        = failureOf([&] { connection.open(connectionString, QString(), passwordArgument); });
    QVERIFY(failure);
    const QString text = failure->description() + failure->source() + failure->what();
    QVERIFY2(!text.contains(u"Zx9"), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestSchemaFile)
#include "tst_catalog_schemafile.moc"
