/*
 * Describes one added column and three tables as four parts, each with a test query and a create
 * statement for Firebird and for SQL Server. The same array feeds creation, parts() and the SQL
 * Server listing, so a change to a part reaches all three. The tests look only for the name of the
 * column or table: editing a CREATE text changes nothing in a database that already has the table,
 * and a new column there needs a part of its own, as NUMERO_SERIE has.
 */
#include "data/PushTables.h"

#include "data/SchemaParts.h"

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// The same definitions as the schema scripts; the system tables and the types differ.
const SchemaPart Parts[] = {
    {"serial",
     {"SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'POINTEUS'"
      " AND RDB$FIELD_NAME = 'NUMERO_SERIE'",
      "SELECT COUNT(*) FROM sys.columns WHERE object_id = OBJECT_ID(N'dbo.POINTEUS') AND name = "
      "N'NUMERO_SERIE'"},
     {"ALTER TABLE POINTEUS ADD NUMERO_SERIE VARCHAR(50)",
      "ALTER TABLE dbo.POINTEUS ADD NUMERO_SERIE nvarchar(50)"}},
    {"stamps",
     {"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'POINTEUS_PUSH'",
      "SELECT COUNT(*) FROM sys.objects WHERE object_id = OBJECT_ID(N'dbo.POINTEUS_PUSH', N'U')"},
     {R"(CREATE TABLE POINTEUS_PUSH (
  NUMERO_SERIE     VARCHAR(50) NOT NULL,
  ATTLOG_STAMP     VARCHAR(20),
  OPERLOG_STAMP    VARCHAR(20),
  DERNIER_ENVOI    TIMESTAMP,
  DERNIERE_REQUETE TIMESTAMP,
  ACCEPTE_DEPUIS   DATE,
  CONSTRAINT PK_POINTEUS_PUSH PRIMARY KEY (NUMERO_SERIE)))",
      R"(CREATE TABLE dbo.POINTEUS_PUSH (
  NUMERO_SERIE     nvarchar(50) NOT NULL,
  ATTLOG_STAMP     nvarchar(20),
  OPERLOG_STAMP    nvarchar(20),
  DERNIER_ENVOI    datetime2,
  DERNIERE_REQUETE datetime2,
  ACCEPTE_DEPUIS   date,
  CONSTRAINT PK_POINTEUS_PUSH PRIMARY KEY (NUMERO_SERIE)))"}},
    {"commands",
     {"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'POINTEUS_COMMANDE'",
      "SELECT COUNT(*) FROM sys.objects WHERE object_id = OBJECT_ID(N'dbo.POINTEUS_COMMANDE', N'U')"},
     {R"(CREATE TABLE POINTEUS_COMMANDE (
  NUMERO_SERIE VARCHAR(50) NOT NULL,
  ID           INTEGER NOT NULL,
  COMMANDE     VARCHAR(2000) NOT NULL,
  ORIGINE      VARCHAR(150),
  ETAT         VARCHAR(10) NOT NULL,
  CODE         INTEGER,
  CREEE        TIMESTAMP,
  ENVOYEE      TIMESTAMP,
  CONFIRMEE    TIMESTAMP,
  CONSTRAINT PK_POINTEUS_COMMANDE PRIMARY KEY (NUMERO_SERIE, ID)))",
      R"(CREATE TABLE dbo.POINTEUS_COMMANDE (
  NUMERO_SERIE nvarchar(50) NOT NULL,
  ID           int NOT NULL,
  COMMANDE     nvarchar(2000) NOT NULL,
  ORIGINE      nvarchar(150),
  ETAT         nvarchar(10) NOT NULL,
  CODE         int,
  CREEE        datetime2,
  ENVOYEE      datetime2,
  CONFIRMEE    datetime2,
  CONSTRAINT PK_POINTEUS_COMMANDE PRIMARY KEY (NUMERO_SERIE, ID)))"}},
    {"users",
     {"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'POINTEUS_UTILISATEUR'",
      "SELECT COUNT(*) FROM sys.objects WHERE object_id = OBJECT_ID(N'dbo.POINTEUS_UTILISATEUR', N'U')"},
     {R"(CREATE TABLE POINTEUS_UTILISATEUR (
  NUMERO_SERIE VARCHAR(50) NOT NULL,
  PIN          VARCHAR(20) NOT NULL,
  NOM          VARCHAR(150),
  PRIVILEGE    INTEGER,
  CARTE        VARCHAR(20),
  RECU         TIMESTAMP,
  CONSTRAINT PK_POINTEUS_UTILISATEUR PRIMARY KEY (NUMERO_SERIE, PIN)))",
      R"(CREATE TABLE dbo.POINTEUS_UTILISATEUR (
  NUMERO_SERIE nvarchar(50) NOT NULL,
  PIN          nvarchar(20) NOT NULL,
  NOM          nvarchar(150),
  PRIVILEGE    int,
  CARTE        nvarchar(20),
  RECU         datetime2,
  CONSTRAINT PK_POINTEUS_UTILISATEUR PRIMARY KEY (NUMERO_SERIE, PIN)))"}},
};

} // namespace

std::span<const SchemaPart> PushTables::parts()
{
    // Exposes the array itself, not a copy; being static, it outlives any use of the span.
    return Parts;
}

bool PushTables::ensure(const DbRef& db, DbError* error)
{
    // The parts run in array order and the first failure ends the call; a later call tests each
    // again and creates what is still missing. The first part alters POINTEUS, which must exist
    // beforehand, since no part here creates it. The three tables do not refer to one another.
    return ensureSchemaParts(db, Parts, error, "PushTables::ensure");
}

QList<std::pair<QString, QString>> PushTables::sqlServerTexts()
{
    // Gives eight entries, two for each part, from PushTables_serial_exists and
    // PushTables_serial_create to PushTables_users_create. Renaming a part renames its entries.
    return schemaPartsSqlServerTexts(u"PushTables"_s, Parts);
}

} // namespace kova
