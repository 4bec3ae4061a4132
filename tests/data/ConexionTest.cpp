// The data-access component: it opens only real stock databases and never creates a file;
// its failures give False / 0 and reach the log. (A stock deleted under a save: tests/faults.)
#include "DataTestUtil.h"
#include "data/ConnectFailure.h"
#include "data/Statements.h"
#include "platform/Regional.h"
#include "platform/RuntimeError.h"
#include <QDir>
#include <gtest/gtest.h>

using namespace quendarx;
using namespace quendarx::test;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(clConexion, ConnectOpensOnlyStockDatabasesAndCreatesNoFile) {
    ScratchDatabase stock;
    const QString folder = stock.dir() + QStringLiteral("/f");
    QDir().mkpath(folder);
    QFile source(stock.path());
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    writeFile(folder + QStringLiteral("/truncated.db"), source.read(8192));
    const QStringList before = entries(folder);

    // What the clerk reads is in the language of the regional settings; the engine's own
    // words stay in lastError() and the log. %1 is the folder of the files above. (A folder,
    // a file of another kind, a database without the stock's tables and a server that does
    // not answer: the host script connect.)
    const QString jet = jetConnectionString({});
    const struct {
        QString connectionString;
        const char* reason; // part of the engine's text; null when the database opens
        const char *spanish, *english;
    } cases[] = {
        {" provider = MICROSOFT.JET.OLEDB.4.0 ; data  source = " + stock.path() + " ;", nullptr, nullptr, nullptr},
        {jet + "%1none/stock.mdb", "no such file", "No se encontró el archivo de base de datos '%1none/stock.mdb'.",
         "The database file '%1none/stock.mdb' cannot be found."},
        {jet + "%1truncated.db", "malformed", "El archivo '%1truncated.db' no es una base de datos válida.",
         "The file '%1truncated.db' is not a valid database."},
        {jet, "names no database file", "No se indicó el archivo de la base de datos.", "No database file was given."},
        {"", "empty", "No se pudo abrir la base de datos.", "The database could not be opened."},
        {"Driver=NoSuchDriver;Database=%1x.db", "NoSuchDriver",
         "No se encontró el controlador de base de datos que indica la cadena de conexión.",
         "The database driver named in the connection string cannot be found."},
    };
    for (const auto& c : cases) {
        for (const QLocale& locale : {esAR(), enUS()}) {
            const QString connectionString = QString(c.connectionString).replace("%1", folder + '/');
            SCOPED_TRACE(connectionString.toStdString() + " " + locale.name().toStdString());
            ScopedLocale regional(locale);
            CapturedLog log;
            clConexion cn;
            cn.setConnectionString(connectionString);
            try {
                cn.Connect();
                EXPECT_EQ(c.reason, nullptr) << "Connect succeeded";
            } catch (const RuntimeError& e) {
                ASSERT_NE(c.reason, nullptr) << e.what();
                EXPECT_EQ(e.number, errDatabase);
                const char* description = locale == esAR() ? c.spanish : c.english;
                EXPECT_EQ(e.description, QString::fromUtf8(description).replace("%1", folder + '/'));
                EXPECT_TRUE(cn.lastError().contains(c.reason, Qt::CaseInsensitive)) << qPrintable(cn.lastError());
                QString logged = cn.lastError(); // the log keeps each entry on one line
                EXPECT_TRUE(log.text().contains(logged.replace(QLatin1Char('\n'), QLatin1Char(' '))))
                    << qPrintable(log.text());
            }
            EXPECT_EQ(cn.Connected(), c.reason == nullptr);
        }
    }
    EXPECT_EQ(entries(folder), before);
}

// A location's password, in any form libpq takes and however the location is mistyped,
// reaches neither the clerk nor the log; libpq's keywords name a server, never a file.
TEST(clConexion, ALocationsPasswordReachesNeitherTheClerkNorTheLog) {
    for (const char* location :
         {"postgresq://clerk:hunter22@server/stock", "POSTGRESQL://clerk:hunter22@127.0.0.1:1/s",
          "postgresql://clerk:hunter22@[::1:5440/stock", "postgresql://clerk@127.0.0.1:1/stock?password=hunter22",
          "host=127.0.0.1 port=1 user=clerk password=hunter22 dbname=stock",
          "host=127.0.0.1 port=1 password='hunter22"}) {
        SCOPED_TRACE(location);
        CapturedLog log;
        clConexion cn;
        cn.setConnectionString(jetConnectionString(QLatin1String(location)));
        QString told;
        try {
            cn.Connect();
        } catch (const RuntimeError& e) {
            told = e.description;
        }
        EXPECT_FALSE(told.isEmpty() || cn.lastError().isEmpty() || log.text().isEmpty());
        EXPECT_FALSE((told + cn.lastError() + log.text()).contains("hunter22")) << qPrintable(cn.lastError());
        // A server's keywords are not a file path: the server is tried, not a file.
        EXPECT_EQ(cn.lastError().contains("127.0.0.1"), QByteArray(location).contains("127.0.0.1"))
            << qPrintable(cn.lastError());
    }
}

// A server's client library tells the kind of failure in its own words; the clerk reads it in
// the language of the regional settings. (A server that does not answer or refuses the
// password, for real: tests/server.)
TEST(clConexion, ServerFailuresAreToldByTheirKind) {
    const struct {
        const char *text, *spanish, *english;
    } cases[] = {
        {"[unixODBC]FATAL:  password authentication failed for user \"clerk\"",
         "El servidor de base de datos rechazó el usuario o la contraseña.",
         "The database server refused the user name or the password."},
        {"could not translate host name \"db\" to address: Name or service not known",
         "No se pudo establecer la conexión con el servidor de base de datos.",
         "The connection to the database server could not be established."},
        {"connection to server at \"db\", port 5432 failed: FATAL:  database \"stock\" does not exist",
         "La base de datos indicada no existe en el servidor.", "The database named does not exist on the server."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ConnectFailure failure = classifyConnectFailure(std::nullopt, QString::fromUtf8(c.text));
        EXPECT_EQ(connectFailureDescription(failure, esAR()), QString::fromUtf8(c.spanish));
        EXPECT_EQ(connectFailureDescription(failure, enUS()), QString::fromUtf8(c.english));
    }
}

TEST(clConexion, FailuresGiveFalseOrZeroAndReachTheLog) {
    CapturedLog log;
    Recordset rs;
    ConnectedDatabase t;
    t.db.exec(QStringLiteral("insert into OPERACIONES values ('1', 'D1', 'x', '2024-01-01')"));
    EXPECT_FALSE(t.recordset(QStringLiteral("select * from NOEXISTE"), rs));
    EXPECT_FALSE(rs.isOpen());
    EXPECT_TRUE(t.cn.lastError().contains(QStringLiteral("no such table")));
    EXPECT_EQ(t.execute(QStringLiteral("update NOEXISTE set x = 1")), 0);
    // A second statement after the first is refused, not run.
    EXPECT_EQ(t.execute(QStringLiteral("delete from ARTICULOS; delete from OPERACIONES")), 0);
    EXPECT_EQ(t.db.query(QStringLiteral("select count(*) from OPERACIONES")), QStringList{"1"});

    const QString logged = log.text();
    for (const char* part : {"no such table: NOEXISTE", "select * from NOEXISTE", "update NOEXISTE set x = 1",
                             "delete from ARTICULOS; delete from OPERACIONES"})
        EXPECT_TRUE(logged.contains(QLatin1String(part))) << part;
}

// An outside database's values arrive whole with their types, through a text run (read value
// by value) and a statement of the library (prepared once, bound anew, read in blocks): texts
// at a block slot's edge, one cut across read buffers, and a row of nulls.
TEST(clConexion, OutsideValuesArriveWholeWithTheirTypes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("outside.db"));
    QString longText;
    for (int i = 0; i < 3000; ++i)
        longText += QStringLiteral("ñ😀'%_\\");
    const auto rowText = [&](int i) {
        if (i == 141 || i == 142)
            return QString(255 + i - 141, QChar(u'ñ')); // what a block's slot holds, and one more
        return i == 140 ? longText : QStringLiteral("it's %1").arg(i);
    };
    const auto day = [](int i) { return QDate(2026, 12, 1 + i % 28); };
    QString sql = QStringLiteral("begin; create table m (i integer, big integer, r real, d date, ts datetime, "
                                 "t text, b blob);");
    for (int i = 1; i <= 150; ++i)
        sql += QStringLiteral("insert into m values (%1, %2, %3, '%4', '%4 09:15:30', '%5', x'00ff%6');")
                   .arg(i)
                   .arg(4294967296 + i)
                   .arg(i / 4.0)
                   .arg(day(i).toString(Qt::ISODate), sql::quoted(rowText(i)))
                   .arg(i, 2, 16, QLatin1Char('0'));
    sql += QStringLiteral("insert into m values (151, null, null, null, null, null, null); commit;");
    writeFile(path, {});
    execFile(path, sql);

    clConexion cn;
    cn.setConnectionString(QStringLiteral("Driver=SQLite3;Database=") + path);
    cn.Connect();
    ASSERT_TRUE(cn.Connected()) << qPrintable(cn.lastError());
    // Bytes make a run read value by value: only the text reads them.
    const QString columns = QStringLiteral("select i, big, r, d, ts, t from m where ");
    struct Case {
        const char* name;
        qlonglong last; // the rows 1 to last are read
        int leftOut;    // but the row whose text the statement leaves out
    };
    for (const Case& c : {Case{"as text", 151, 0}, Case{"short texts", 139, 3}, Case{"a long text", 151, 120},
                          Case{"texts at a slot's edge", 142, 140}, Case{"a long text again", 151, 5}}) {
        SCOPED_TRACE(c.name);
        if (c.leftOut == 0) {
            cn.setSql(columns.left(columns.indexOf(" from")) + QStringLiteral(", b from m order by i"));
        } else {
            const QString shape = QStringLiteral(
                "i >= ? and i <= ? and coalesce(r, 0) < ? and coalesce(t, '') <> ? and "
                "? is null order by i");
            cn.setSql(sql::Statement{QStringLiteral("(the same, as text)"),
                                     columns + shape,
                                     {qlonglong(1), c.last, 1000.0, rowText(c.leftOut), QVariant()}});
        }
        Recordset rs;
        ASSERT_TRUE(cn.GetRecordset(rs)) << qPrintable(cn.lastError());
        ASSERT_EQ(rs.RecordCount(), c.last - (c.leftOut ? 1 : 0));
        for (int i = 1; i <= c.last; ++i, rs.MoveNext()) {
            if (i == c.leftOut)
                ++i;
            ASSERT_FALSE(rs.EOF_()) << i;
            EXPECT_EQ(rs.Fields(QStringLiteral("i")), QVariant(qlonglong(i)));
            if (i == 151) {
                for (const char* column : {"big", "r", "d", "ts", "t"})
                    EXPECT_TRUE(rs.Fields(QLatin1String(column)).isNull()) << column;
                continue;
            }
            EXPECT_EQ(rs.Fields(QStringLiteral("big")), QVariant(qlonglong(4294967296 + i)));
            EXPECT_EQ(rs.Fields(QStringLiteral("r")), QVariant(i / 4.0));
            EXPECT_EQ(rs.Fields(QStringLiteral("d")), QVariant(QDateTime(day(i), QTime(0, 0))));
            EXPECT_EQ(rs.Fields(QStringLiteral("ts")), QVariant(QDateTime(day(i), QTime(9, 15, 30))));
            EXPECT_EQ(rs.Fields(QStringLiteral("t")), QVariant(rowText(i)));
            if (c.leftOut == 0) {
                EXPECT_EQ(rs.Fields(QStringLiteral("b")).toByteArray(), QByteArray("\x00\xff", 2) + char(i));
            }
        }
        EXPECT_TRUE(rs.EOF_());
    }
}

// Another client adds a column to a stock table while the library is connected: a statement
// that reads every column of the table gives the new one too.
TEST(clConexion, ATableChangedByAnotherClientIsReadWithItsColumnsOfTheMoment) {
    ConnectedDatabase t;
    t.db.exec(QStringLiteral("insert into ARTICULOS values ('RT-1', 'D1', 1, 0, null, 20, 1, 20, 20)"));
    const sql::ArticleKey key{QStringLiteral("D1"), 1, 0};
    Recordset rs;
    ASSERT_TRUE(t.recordset(sql::article(key), rs));
    EXPECT_EQ(rs.columns().size(), 9);
    t.db.exec(QStringLiteral("alter table ARTICULOS add column NOTA text default 'nueva'"));
    ASSERT_TRUE(t.recordset(sql::article(key), rs)) << qPrintable(t.cn.lastError());
    EXPECT_EQ(rs.Fields(QStringLiteral("NOTA")).toString(), "nueva");
    EXPECT_EQ(rs.Fields(QStringLiteral("ARTNRO")).toString(), "RT-1");
}
