#include "data/ClockHealthTable.h"

#include "data/SchemaParts.h"

using namespace Qt::StringLiterals;

namespace kova {

namespace {

// The same definitions as the schema scripts; the system tables and the types differ.
const SchemaPart Parts[] = {
    {"table",
     {"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'POINTEUS_SANTE'",
      "SELECT COUNT(*) FROM sys.objects WHERE object_id = OBJECT_ID(N'dbo.POINTEUS_SANTE', N'U')"},
     {R"(CREATE TABLE POINTEUS_SANTE (
  CLE              VARCHAR(60) NOT NULL,
  N_POINTEUS       VARCHAR(20),
  NUMERO_SERIE     VARCHAR(50),
  ETAT             VARCHAR(20),
  MODELE           VARCHAR(255),
  ADRESSE          VARCHAR(45),
  DERNIER_CONTACT  TIMESTAMP,
  DERNIERE_LECTURE TIMESTAMP,
  DERNIERE_ERREUR  VARCHAR(500),
  ECHECS           INTEGER,
  ENREGISTREMENTS  INTEGER,
  CAPACITE         INTEGER,
  DERIVE_SECONDES  INTEGER,
  AJOUTES          INTEGER,
  DERNIER_TEMPS    TIMESTAMP,
  DERNIER_COMPTE   INTEGER,
  EFFACES          INTEGER,
  LIGNES_REJETEES  INTEGER,
  ALERTES          VARCHAR(100),
  CONSTRAINT PK_POINTEUS_SANTE PRIMARY KEY (CLE)))",
      R"(CREATE TABLE dbo.POINTEUS_SANTE (
  CLE              nvarchar(60) NOT NULL,
  N_POINTEUS       nvarchar(20),
  NUMERO_SERIE     nvarchar(50),
  ETAT             nvarchar(20),
  MODELE           nvarchar(255),
  ADRESSE          nvarchar(45),
  DERNIER_CONTACT  datetime2,
  DERNIERE_LECTURE datetime2,
  DERNIERE_ERREUR  nvarchar(500),
  ECHECS           int,
  ENREGISTREMENTS  int,
  CAPACITE         int,
  DERIVE_SECONDES  int,
  AJOUTES          int,
  DERNIER_TEMPS    datetime2,
  DERNIER_COMPTE   int,
  EFFACES          int,
  LIGNES_REJETEES  int,
  ALERTES          nvarchar(100),
  CONSTRAINT PK_POINTEUS_SANTE PRIMARY KEY (CLE)))"}},
};

} // namespace

std::span<const SchemaPart> ClockHealthTable::parts()
{
    return Parts;
}

bool ClockHealthTable::ensure(const DbRef& db, DbError* error)
{
    return ensureSchemaParts(db, Parts, error, "ClockHealthTable::ensure");
}

QList<std::pair<QString, QString>> ClockHealthTable::sqlServerTexts()
{
    return schemaPartsSqlServerTexts(u"ClockHealthTable"_s, Parts);
}

} // namespace kova
