// The data-access component: it opens only real stock databases and never creates a
// file; its failures give False / 0 and reach the log.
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

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(clConexion, ConnectOpensOnlyStockDatabasesAndCreatesNoFile) {
    ScratchDatabase stock;
    stock.exec(QStringLiteral("insert into OPERACIONES values ('1', 'D1', 'x', '2024-01-01')"));
    const QString folder = stock.dir() + QStringLiteral("/f");
    QDir().mkpath(folder + QStringLiteral("/a-folder"));
    writeFile(folder + QStringLiteral("/notes.mdb"), QByteArray(4096, 'x'));
    QFile source(stock.path());
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    writeFile(folder + QStringLiteral("/truncated.db"), source.read(8192));
    writeFile(folder + QStringLiteral("/other.db"), {}); // an empty file is an empty database
    execFile(folder + QStringLiteral("/other.db"), QStringLiteral("create table clientes (id integer)"));
    const QStringList before = entries(folder);

    // What the clerk reads is in the language of the regional settings; the engine's own
    // words stay in lastError() and the log.
    struct Case {
        const char* name;
        QString connectionString;
        QString reason;  // part of the engine's text; null when the database opens
        QString spanish; // the description under es_AR
        QString english; // under en_US
    };
    const QString in = folder + QLatin1Char('/');
    const QString unopened = QStringLiteral("No se pudo abrir la base de datos.");
    const Case cases[] = {
        {"keys read tolerantly",
         QStringLiteral(" provider = MICROSOFT.JET.OLEDB.4.0 ; data  source = ") + stock.path() + " ;",
         {},
         {},
         {}},
        {"missing file", jetConnectionString(in + "missing.mdb"), "no such file",
         "No se encontró el archivo de base de datos '" + in + "missing.mdb'.",
         "The database file '" + in + "missing.mdb' cannot be found."},
        {"missing folder", jetConnectionString(in + "none/stock.mdb"), "no such file",
         "No se encontró el archivo de base de datos '" + in + "none/stock.mdb'.",
         "The database file '" + in + "none/stock.mdb' cannot be found."},
        {"a folder", jetConnectionString(in + "a-folder"), "is a directory",
         "'" + in + "a-folder' es una carpeta, no un archivo de base de datos.",
         "'" + in + "a-folder' is a folder, not a database file."},
        {"a text file", jetConnectionString(in + "notes.mdb"), "file is not a database",
         "El archivo '" + in + "notes.mdb' no es una base de datos válida.",
         "The file '" + in + "notes.mdb' is not a valid database."},
        {"a truncated database", jetConnectionString(in + "truncated.db"), "malformed",
         "El archivo '" + in + "truncated.db' no es una base de datos válida.",
         "The file '" + in + "truncated.db' is not a valid database."},
        {"a database without the tables", jetConnectionString(in + "other.db"), "no table OPERACIONES",
         "La base de datos '" + in + "other.db' no tiene la tabla 'OPERACIONES'.",
         "The database '" + in + "other.db' has no table 'OPERACIONES'."},
        {"no data source", QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source="), "names no database file",
         "No se indicó el archivo de la base de datos.", "No database file was given."},
        {"empty connection string", QString(), "empty", unopened, "The database could not be opened."},
        {"unknown ODBC driver", QStringLiteral("Driver=NoSuchDriver;Database=") + in + "x.db", "NoSuchDriver",
         "No se encontró el controlador de base de datos que indica la cadena de conexión.",
         "The database driver named in the connection string cannot be found."},
        // A server that is not running: nothing listens on the port.
        {"server down",
         QStringLiteral("Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=1;Database=stock;"
                        "Uid=clerk;Pwd=secret"),
         "refused", "No se pudo establecer la conexión con el servidor de base de datos.",
         "The connection to the database server could not be established."},
    };
    for (const auto& c : cases) {
        for (const char* locale : {"es_AR", "en_US"}) {
            SCOPED_TRACE(std::string(c.name) + " " + locale);
            ScopedLocale regional{QLocale(QString::fromLatin1(locale))};
            CapturedLog log;
            clConexion cn;
            cn.setConnectionString(c.connectionString);
            try {
                cn.Connect();
                EXPECT_TRUE(c.reason.isNull()) << "Connect succeeded";
            } catch (const RuntimeError& e) {
                EXPECT_FALSE(c.reason.isNull()) << e.what();
                EXPECT_EQ(e.number, errDatabase);
                EXPECT_EQ(e.description, locale[0] == 'e' && locale[1] == 's' ? c.spanish : c.english);
                EXPECT_TRUE(cn.lastError().contains(c.reason, Qt::CaseInsensitive)) << qPrintable(cn.lastError());
                QString logged = cn.lastError(); // the log keeps each entry on one line
                EXPECT_TRUE(log.text().contains(logged.replace(QLatin1Char('\n'), QLatin1Char(' '))))
                    << qPrintable(log.text());
            }
            EXPECT_EQ(cn.Connected(), c.reason.isNull());
        }
    }
    EXPECT_EQ(entries(folder), before);
}

// A location's password, in any form libpq takes and however the location is mistyped,
// reaches neither the clerk nor the log; libpq's keywords name a server, never a file.
TEST(clConexion, ALocationsPasswordReachesNeitherTheClerkNorTheLog) {
    const QString locations[] = {
        "postgresq://clerk:hunter22@server/stock", // a file path to the library: not found
        "POSTGRESQL://clerk:hunter22@127.0.0.1:1/stock",
        "postgresql://clerk:hunter22@[::1:5440/stock",
        "postgresql://clerk@127.0.0.1:1/stock?password=hunter22",
        "host=127.0.0.1 port=1 user=clerk password=hunter22 dbname=stock",
    };
    for (const QString& location : locations) {
        for (const char* locale : {"es_AR", "en_US"}) {
            SCOPED_TRACE(location.toStdString() + " " + locale);
            ScopedLocale regional{QLocale(QString::fromLatin1(locale))};
            CapturedLog log;
            clConexion cn;
            cn.setConnectionString(jetConnectionString(location));
            try {
                cn.Connect();
                ADD_FAILURE() << "connected";
            } catch (const RuntimeError& e) {
                EXPECT_FALSE(e.description.contains("hunter22")) << e.description.toStdString();
            }
            EXPECT_FALSE(cn.lastError().isEmpty());
            EXPECT_FALSE(cn.lastError().contains("hunter22")) << cn.lastError().toStdString();
            EXPECT_FALSE(log.text().isEmpty());
            EXPECT_FALSE(log.text().contains("hunter22")) << log.text().toStdString();
            // A server's keywords are not a file path: the server is tried, not a file.
            if (location.startsWith(u"host=")) {
                EXPECT_TRUE(cn.lastError().contains("127.0.0.1")) << cn.lastError().toStdString();
            }
        }
    }
}

// The words of a server's client library, for the failures a test cannot stage without a
// server of its own (a refused password, a database the server does not have).
TEST(clConexion, ServerFailuresAreToldByTheirKind) {
    const std::optional<QString> server = QStringLiteral("postgresql://clerk:secret@db:5432/stock");
    const struct {
        std::optional<QString> path;
        const char* text;
        ConnectFailureKind kind;
    } cases[] = {
        {server,
         "connection to server at \"db\" (10.0.0.5), port 5432 failed: FATAL:  password authentication "
         "failed for user \"clerk\"",
         ConnectFailureKind::WrongPassword},
        {{}, "[unixODBC]FATAL:  password authentication failed for user \"clerk\"", ConnectFailureKind::WrongPassword},
        {server, "could not translate host name \"db\" to address: Name or service not known",
         ConnectFailureKind::ServerDown},
        {server, "connection to server at \"db\", port 5432 failed: timeout expired", ConnectFailureKind::ServerDown},
        {server, "connection to server at \"db\", port 5432 failed: FATAL:  database \"stock\" does not exist",
         ConnectFailureKind::DatabaseMissing},
        {{}, "something else entirely", ConnectFailureKind::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(classifyConnectFailure(c.path, QString::fromUtf8(c.text)).kind, c.kind);
    }
    EXPECT_EQ(connectFailureDescription({ConnectFailureKind::WrongPassword, {}, {}}, QLocale(QStringLiteral("es_AR"))),
              QStringLiteral("El servidor de base de datos rechazó el usuario o la contraseña."));
}

// A running server that refuses the password (the test run's throwaway server, reached
// through the server's ODBC driver; see CMakeLists.txt). Skipped without one.
TEST(clConexion, AServerRefusingThePasswordIsToldSo) {
    const QString host = qEnvironmentVariable("PGHOST");
    if (host.isEmpty())
        GTEST_SKIP() << "needs a server: run it with ctest (data_server_refuses_password)";
    const QString port = qEnvironmentVariable("PGPORT");
    ScopedLocale regional{QLocale(QStringLiteral("es_AR"))};
    CapturedLog log;
    clConexion cn;
    cn.setConnectionString(QStringLiteral("Driver=PostgreSQL Unicode;Server=") + host +
                           (port.isEmpty() ? QString() : QStringLiteral(";Port=") + port) +
                           QStringLiteral(";Database=postgres;Uid=") + qEnvironmentVariable("PGUSER", "postgres") +
                           QStringLiteral(";Pwd=not-the-password"));
    try {
        cn.Connect();
        ADD_FAILURE() << "the server took a wrong password";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.description, QStringLiteral("El servidor de base de datos rechazó el usuario o la contraseña."));
        EXPECT_TRUE(cn.lastError().contains(QLatin1String("password authentication failed")))
            << qPrintable(cn.lastError());
        EXPECT_TRUE(log.text().contains(QLatin1String("password authentication failed")));
    }
    EXPECT_FALSE(cn.Connected());
}

TEST(clConexion, FailuresGiveFalseOrZeroAndReachTheLog) {
    CapturedLog log;
    Recordset rs;
    clConexion idle;
    idle.setSql(QStringLiteral("select 1"));
    EXPECT_FALSE(idle.GetRecordset(rs));
    EXPECT_EQ(idle.Execute(), 0);

    ConnectedDatabase t;
    t.db.exec(QStringLiteral("insert into OPERACIONES values ('1', 'D1', 'x', '2024-01-01')"));
    EXPECT_FALSE(t.recordset(QStringLiteral("select * from NOEXISTE"), rs));
    EXPECT_FALSE(rs.isOpen());
    EXPECT_TRUE(t.cn.lastError().contains(QStringLiteral("no such table")));
    EXPECT_EQ(t.execute(QStringLiteral("update NOEXISTE set x = 1")), 0);
    // A second statement after the first is refused, not run.
    EXPECT_EQ(t.execute(QStringLiteral("delete from ARTICULOS; delete from OPERACIONES")), 0);
    EXPECT_EQ(t.db.query(QStringLiteral("select count(*) from OPERACIONES")), QStringList{"1"});
    // A failed reconnect leaves the instance closed.
    t.cn.setConnectionString(jetConnectionString(t.db.dir() + QStringLiteral("/missing.mdb")));
    EXPECT_THROW(t.cn.Connect(), RuntimeError);
    EXPECT_EQ(t.execute(sql::deleteDeclaration(QStringLiteral("D1"))), 0);
    EXPECT_EQ(t.db.query(QStringLiteral("select count(*) from OPERACIONES")), QStringList{"1"});

    const QString logged = log.text();
    for (const char* part : {"not connected", "no such table: NOEXISTE", "select * from NOEXISTE",
                             "update NOEXISTE set x = 1", "delete from ARTICULOS; delete from OPERACIONES"})
        EXPECT_TRUE(logged.contains(QLatin1String(part))) << part;
}

TEST(clConexion, OutsideValuesArriveWholeWithTheirTypes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("outside.db"));
    // A text longer than any read buffer, with characters outside the 16-bit plane cut
    // across buffer boundaries.
    QString longText;
    for (int i = 0; i < 3000; ++i)
        longText += QStringLiteral("ñ😀'%_\\");
    const QByteArray sql = "create table t (n integer, big integer, x real, d date, ts datetime, s text, b blob);"
                           "insert into t values (7, 4294967296, 1.25, '2026-12-05', '2026-12-05 09:15:30', '" +
                           QString(longText).replace(QLatin1String("'"), QLatin1String("''")).toUtf8() +
                           "', x'00ff10');"
                           "insert into t values (null, null, null, null, null, null, null);";
    writeFile(path, {});
    execFile(path, QString::fromUtf8(sql));

    clConexion cn;
    cn.setConnectionString(QStringLiteral("Driver=SQLite3;Database=") + path);
    cn.Connect();
    ASSERT_TRUE(cn.Connected()) << qPrintable(cn.lastError());
    // A text run as it is, and a statement of the library run prepared with its value bound.
    const QString text = QStringLiteral("select n, big, x, d, ts, s, b from t where 1 <> 2 order by n desc");
    const sql::Statement statement{
        text, QStringLiteral("select n, big, x, d, ts, s, b from t where ? <> 2 order by n desc"), {qlonglong(1)}};
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "prepared" : "as text");
        Recordset rs;
        if (prepared)
            cn.setSql(statement);
        else
            cn.setSql(text);
        ASSERT_TRUE(cn.GetRecordset(rs)) << qPrintable(cn.lastError());
        ASSERT_EQ(rs.RecordCount(), 2);
        EXPECT_EQ(rs.Fields(QStringLiteral("n")), QVariant(qlonglong(7)));
        EXPECT_EQ(rs.Fields(QStringLiteral("big")), QVariant(qlonglong(4294967296)));
        EXPECT_EQ(rs.Fields(QStringLiteral("x")), QVariant(1.25));
        EXPECT_EQ(rs.Fields(QStringLiteral("d")), QVariant(QDateTime(QDate(2026, 12, 5), QTime(0, 0))));
        EXPECT_EQ(rs.Fields(QStringLiteral("ts")), QVariant(QDateTime(QDate(2026, 12, 5), QTime(9, 15, 30))));
        EXPECT_EQ(rs.Fields(QStringLiteral("s")).toString(), longText);
        EXPECT_EQ(rs.Fields(QStringLiteral("b")).toByteArray(), QByteArray("\x00\xff\x10", 3));
        rs.MoveNext();
        for (const char* column : {"n", "big", "x", "d", "ts", "s", "b"})
            EXPECT_TRUE(rs.Fields(QLatin1String(column)).isNull()) << column;
    }
}

// The library's statements on an outside database: each kind of value bound, the rows
// read in blocks, whole, in order, with a text too long for a block's slot among them.
TEST(clConexion, OutsideStatementsBindEveryKindOfValueAndReadEveryRow) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("outside.db"));
    const QString longText = QString(700, QChar(u'ñ'));
    const auto rowText = [&](int i) { return i == 140 ? longText : QStringLiteral("it's %1").arg(i); };
    QString sql = QStringLiteral("begin; create table m (i integer, t text, r real, d date);");
    for (int i = 1; i <= 150; ++i)
        sql += QStringLiteral("insert into m values (%1, '%2', %3, '2026-12-%4');")
                   .arg(i)
                   .arg(sql::quoted(rowText(i)))
                   .arg(i / 4.0)
                   .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    sql += QStringLiteral("insert into m values (151, null, null, null); commit;");
    writeFile(path, {});
    execFile(path, sql);

    clConexion cn;
    cn.setConnectionString(QStringLiteral("Driver=SQLite3;Database=") + path);
    cn.Connect();
    ASSERT_TRUE(cn.Connected()) << qPrintable(cn.lastError());
    const QString shape = QStringLiteral("select i, t, r, d from m where i >= ? and i <= ? and coalesce(r, 0) < ? and "
                                         "coalesce(t, '') <> ? and ? is null order by i");
    struct Case {
        const char* name;
        qlonglong last;
        int rows;
        int leftOut; // the row whose text the statement leaves out
    };
    // Every row but the long one, then all of them; each twice, the statement prepared once
    // and its values bound anew.
    for (const Case& c : {Case{"short texts", 139, 139, 3}, Case{"a long text", 151, 151, 120},
                          Case{"short texts again", 139, 139, 64}, Case{"a long text again", 151, 151, 5}}) {
        SCOPED_TRACE(c.name);
        Recordset rs;
        cn.setSql(sql::Statement{QStringLiteral("(the same, as text)"),
                                 shape,
                                 {qlonglong(1), c.last, 1000.0, rowText(c.leftOut), QVariant()}});
        ASSERT_TRUE(cn.GetRecordset(rs)) << qPrintable(cn.lastError());
        ASSERT_EQ(rs.RecordCount(), c.rows - 1);
        for (int i = 1; i <= c.rows; ++i, rs.MoveNext()) {
            if (i == c.leftOut)
                ++i;
            ASSERT_FALSE(rs.EOF_()) << i;
            EXPECT_EQ(rs.Fields(QStringLiteral("i")), QVariant(qlonglong(i)));
            if (i == 151) {
                for (const char* column : {"t", "r", "d"})
                    EXPECT_TRUE(rs.Fields(QLatin1String(column)).isNull()) << column;
                continue;
            }
            EXPECT_EQ(rs.Fields(QStringLiteral("t")), QVariant(rowText(i)));
            EXPECT_EQ(rs.Fields(QStringLiteral("r")), QVariant(i / 4.0));
            EXPECT_EQ(rs.Fields(QStringLiteral("d")), QVariant(QDateTime(QDate(2026, 12, 1 + i % 28), QTime(0, 0))));
        }
        EXPECT_TRUE(rs.EOF_());
    }
    // A shape the driver cannot prepare, or one that gives no rows, fails and says why.
    Recordset rs;
    cn.setSql(sql::Statement{
        QStringLiteral("select nothing"), QStringLiteral("select x from nowhere where ?"), {qlonglong(1)}});
    EXPECT_FALSE(cn.GetRecordset(rs));
    EXPECT_TRUE(cn.lastError().contains(QLatin1String("nowhere"))) << qPrintable(cn.lastError());
}

// A stock file deleted in the middle of a save: the save is not reported kept, whether
// the deletion came before its first write or between two of them.
TEST(clConexion, ASaveIntoADeletedFileIsNotKept) {
    CapturedLog log;
    for (const bool afterFirstWrite : {false, true}) {
        SCOPED_TRACE(afterFirstWrite ? "deleted between two writes" : "deleted before the first write");
        ConnectedDatabase t;
        ASSERT_TRUE(t.cn.BeginTransaction());
        if (afterFirstWrite) {
            ASSERT_EQ(t.execute(sql::insertDeclaration("1", "D1", "uno", "05/12/2026")), 1);
        }
        ASSERT_TRUE(QFile::remove(t.db.path()));
        const int second = t.execute(sql::insertDeclaration("2", "D2", "dos", "05/12/2026"));
        const bool kept = t.cn.CommitTransaction();
        EXPECT_FALSE(second == 1 && kept) << "the save was reported kept";
        EXPECT_TRUE(log.text().contains(QLatin1String("deleted or moved"))) << qPrintable(log.text());
    }
}
