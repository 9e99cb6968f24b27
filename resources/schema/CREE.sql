-- Creation script of a new SQL Server database: tables, keys, stored procedures and initial rows.
-- Batches are separated by lines holding only GO. Run inside the new database.
-- firebird.sql declares the same tables for Firebird; keep the two in step.

CREATE TABLE dbo.EFFECTIF (
  MATRICULE     nvarchar(20) NOT NULL,
  ETABLISSEMENT nvarchar(150),
  DEPARTEMENT   nvarchar(150),
  N_POINTEUS    nvarchar(20),
  NOM           nvarchar(150),
  PRENOM        nvarchar(150),
  BLOQUE        int,
  TYPE_TIMING1  nvarchar(100),
  FONCTION1     nvarchar(150)
);
GO
CREATE TABLE dbo.EFFECTIF_VACANCES (
  MATRICULE   nvarchar(20) NOT NULL,
  DEBUT       date NOT NULL,
  FIN         date,
  OBSERVATION nvarchar(150)
);
GO
CREATE TABLE dbo.GRID_EFFECTIF (
  MATRICULE     int NOT NULL,
  ETABLISSEMENT int,
  DEPARTEMENT   int,
  N_POINTEUS    int,
  NOM           int,
  PRENOM        int,
  FONCTION1     int
);
GO
CREATE TABLE dbo.GRID_POINTAGE (
  MATRICULE  int NOT NULL,
  DATE_TEMPS int,
  DATE1      int,
  TIME1      int
);
GO
CREATE TABLE dbo.IDENTITE (
  ENTREPRISE           nvarchar(255) NOT NULL,
  ACTIVITE             nvarchar(255),
  ADRESSE              nvarchar(255),
  TEL1                 nvarchar(100),
  TEL2                 nvarchar(100),
  MOBILE1              nvarchar(100),
  MOBILE2              nvarchar(100),
  FAX                  nvarchar(100),
  EMAIL                nvarchar(100),
  N_RC                 nvarchar(50),
  NIS                  nvarchar(50),
  RIB                  nvarchar(50),
  ARTICLE_A_IMPOSITION nvarchar(50),
  COMPTE               nvarchar(100),
  N_COMPTE             nvarchar(50),
  CAPITAL              float,
  SITE_WEB             nvarchar(100),
  NIF                  nvarchar(50),
  ENTREPRISE_AR        nvarchar(255),
  LOGO                 varbinary(MAX),
  MOIS_PEREM           int,
  ARCHIVE_DIRECTORY    nvarchar(255)
);
GO
CREATE TABLE dbo.JOURS_FERIES (
  DATES date NOT NULL,
  FETES nvarchar(150)
);
GO
CREATE TABLE dbo.POINTAGE (
  MATRICULE nvarchar(20) NOT NULL,
  TEMPS     datetime2 NOT NULL,
  POINTAGE1 nvarchar(3)
);
GO
CREATE TABLE dbo.POINTAGE_P (
  MATRICULE  nvarchar(20) NOT NULL,
  NOM_TIMING nvarchar(100) NOT NULL,
  MOIS       nvarchar(9) NOT NULL,
  JOUR       date NOT NULL,
  DEBUT      datetime2,
  FIN        datetime2,
  RETARD     time,
  BREAK_TIME time
);
GO
CREATE TABLE dbo.POINTEUS (
  N_POINTEUS nvarchar(20) NOT NULL,
  IP         nvarchar(15),
  PORT       int,
  PROTOCOLE  nvarchar(255),
  MODELE     nvarchar(255),
  NUMERO_SERIE nvarchar(50)
);
GO
CREATE TABLE dbo.RESULT (
  MATRICULE          nvarchar(20) NOT NULL,
  MOIS               nvarchar(9) NOT NULL,
  NOM_TIMING         nvarchar(100) NOT NULL,
  J_01               nvarchar(10),
  J_02               nvarchar(10),
  J_03               nvarchar(10),
  J_04               nvarchar(10),
  J_05               nvarchar(10),
  J_06               nvarchar(10),
  J_07               nvarchar(10),
  J_08               nvarchar(10),
  J_09               nvarchar(10),
  J_10               nvarchar(10),
  J_11               nvarchar(10),
  J_12               nvarchar(10),
  J_13               nvarchar(10),
  J_14               nvarchar(10),
  J_15               nvarchar(10),
  J_16               nvarchar(10),
  J_17               nvarchar(10),
  J_18               nvarchar(10),
  J_19               nvarchar(10),
  J_20               nvarchar(10),
  J_21               nvarchar(10),
  J_22               nvarchar(10),
  J_23               nvarchar(10),
  J_24               nvarchar(10),
  J_25               nvarchar(10),
  J_26               nvarchar(10),
  J_27               nvarchar(10),
  J_28               nvarchar(10),
  J_29               nvarchar(10),
  J_30               nvarchar(10),
  J_31               nvarchar(10),
  P                  int,
  R                  int,
  A                  int,
  T_M                int,
  W                  int,
  C                  int,
  F                  int,
  PRIX_H             float,
  T_H                float,
  PAYE               float,
  JOURS_FERIES_INCLU int,
  R_01               nvarchar(10),
  R_02               nvarchar(10),
  R_03               nvarchar(10),
  R_04               nvarchar(10),
  R_05               nvarchar(10),
  R_06               nvarchar(10),
  R_07               nvarchar(10),
  R_08               nvarchar(10),
  R_09               nvarchar(10),
  R_10               nvarchar(10),
  R_11               nvarchar(10),
  R_12               nvarchar(10),
  R_13               nvarchar(10),
  R_14               nvarchar(10),
  R_15               nvarchar(10),
  R_16               nvarchar(10),
  R_17               nvarchar(10),
  R_18               nvarchar(10),
  R_19               nvarchar(10),
  R_20               nvarchar(10),
  R_21               nvarchar(10),
  R_22               nvarchar(10),
  R_23               nvarchar(10),
  R_24               nvarchar(10),
  R_25               nvarchar(10),
  R_26               nvarchar(10),
  R_27               nvarchar(10),
  R_28               nvarchar(10),
  R_29               nvarchar(10),
  R_30               nvarchar(10),
  R_31               nvarchar(10),
  RETARD             float,
  Prix_H_J_01        float,
  Prix_H_J_02        float,
  Prix_H_J_03        float,
  Prix_H_J_04        float,
  Prix_H_J_05        float,
  Prix_H_J_06        float,
  Prix_H_J_07        float,
  Prix_H_J_08        float,
  Prix_H_J_09        float,
  Prix_H_J_10        float,
  Prix_H_J_11        float,
  Prix_H_J_12        float,
  Prix_H_J_13        float,
  Prix_H_J_14        float,
  Prix_H_J_15        float,
  Prix_H_J_16        float,
  Prix_H_J_17        float,
  Prix_H_J_18        float,
  Prix_H_J_19        float,
  Prix_H_J_20        float,
  Prix_H_J_21        float,
  Prix_H_J_22        float,
  Prix_H_J_23        float,
  Prix_H_J_24        float,
  Prix_H_J_25        float,
  Prix_H_J_26        float,
  Prix_H_J_27        float,
  Prix_H_J_28        float,
  Prix_H_J_29        float,
  Prix_H_J_30        float,
  Prix_H_J_31        float
);
GO
CREATE TABLE dbo.TABLE_CHARGEMENT (
  Num         int NOT NULL,
  ATables     nvarchar(100),
  AConditions nvarchar(255)
);
GO
CREATE TABLE dbo.TACHE (
  TACHE     nvarchar(200) NOT NULL,
  BUTTON_AR nvarchar(200)
);
GO
CREATE TABLE dbo.TIMING (
  NOM_TIMING         nvarchar(100) NOT NULL,
  MIN_DEBUT          time,
  DEBUT              time,
  MAX_DEBUT          time,
  MIN_FIN            time,
  FIN                time,
  MAX_FIN            time,
  DUREE              time,
  DEBUT_C            datetime2,
  FIN_C              datetime2,
  PRIX_H             float,
  WEEKDAY1           nvarchar(100),
  JOURS_FERIES_INCLU int,
  DEBUT_BREAK_TIME   time,
  DUREE_BREAK_TIME   time,
  DEBUT_BREAK_TIME_C datetime2,
  FIN_BREAK_TIME_C   datetime2,
  PRIX_H_C           float,
  PRIX_H_B           float
);
GO
CREATE TABLE dbo.TYPE_TIMING (
  TYPE_TIMING1 nvarchar(100) NOT NULL
);
GO
CREATE TABLE dbo.TYPE_TIMING_LIG (
  TYPE_TIMING1 nvarchar(100) NOT NULL,
  NOM_TIMING   nvarchar(100) NOT NULL,
  DEBUT        date NOT NULL,
  FIN          date
);
GO
CREATE TABLE dbo.UTILISATEUR (
  UTILISATEUR nvarchar(50) NOT NULL,
  PASS        nvarchar(50)
);
GO
CREATE TABLE dbo.UTILISATEUR_TACHE (
  UTILISATEUR nvarchar(50) NOT NULL,
  TACHE       nvarchar(200) NOT NULL,
  VALIDE      int
);
GO
-- One row per kind of work that rewrites shared tables (see the work lock).
CREATE TABLE dbo.VERROU (
  TRAVAIL     nvarchar(20) NOT NULL,
  UTILISATEUR nvarchar(50),
  POSTE       nvarchar(100),
  DEPUIS      datetime2
);
GO
-- Who typed, deleted or loaded punches, when and why; rows are only added (see the trigger).
CREATE TABLE dbo.POINTAGE_HISTORIQUE (
  ID          int IDENTITY(1,1) NOT NULL,
  ACTION1     nvarchar(20) NOT NULL,
  MATRICULE   nvarchar(20),
  TEMPS       datetime2,
  POINTAGE1   nvarchar(3),
  UTILISATEUR nvarchar(50),
  POSTE       nvarchar(100),
  DATE_MODIF  datetime2 NOT NULL,
  MOTIF       nvarchar(200),
  SOURCE1     nvarchar(260),
  AJOUTES     int,
  SUPPRIMES   int
);
GO
-- Each clock's health: last contact and read, last failure, fill, drift, watermark.
CREATE TABLE dbo.POINTEUS_SANTE (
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
  ALERTES          nvarchar(100)
);
GO
-- Push clocks: the upload watermarks each one was given, and when it last sent.
CREATE TABLE dbo.POINTEUS_PUSH (
  NUMERO_SERIE     nvarchar(50) NOT NULL,
  ATTLOG_STAMP     nvarchar(20),
  OPERLOG_STAMP    nvarchar(20),
  DERNIER_ENVOI    datetime2,
  DERNIERE_REQUETE datetime2,
  ACCEPTE_DEPUIS   date
);
GO
-- Commands queued for push clocks, each with its state and the clock's return code.
CREATE TABLE dbo.POINTEUS_COMMANDE (
  NUMERO_SERIE nvarchar(50) NOT NULL,
  ID           int NOT NULL,
  COMMANDE     nvarchar(2000) NOT NULL,
  ORIGINE      nvarchar(150),
  ETAT         nvarchar(10) NOT NULL,
  CODE         int,
  CREEE        datetime2,
  ENVOYEE      datetime2,
  CONFIRMEE    datetime2
);
GO
-- Push clocks: the users each clock last reported (its USER lines), without passwords.
CREATE TABLE dbo.POINTEUS_UTILISATEUR (
  NUMERO_SERIE nvarchar(50) NOT NULL,
  PIN          nvarchar(20) NOT NULL,
  NOM          nvarchar(150),
  PRIVILEGE    int,
  CARTE        nvarchar(20),
  RECU         datetime2
);
GO

ALTER TABLE dbo.EFFECTIF ADD CONSTRAINT PK_EFFECTIF PRIMARY KEY (MATRICULE);
GO
ALTER TABLE dbo.EFFECTIF_VACANCES ADD CONSTRAINT PK_EFFECTIF_VACANCES PRIMARY KEY (MATRICULE, DEBUT);
GO
ALTER TABLE dbo.GRID_EFFECTIF ADD CONSTRAINT PK_GRID_EFFECTIF PRIMARY KEY (MATRICULE);
GO
ALTER TABLE dbo.GRID_POINTAGE ADD CONSTRAINT PK_GRID_POINTAGE PRIMARY KEY (MATRICULE);
GO
ALTER TABLE dbo.IDENTITE ADD CONSTRAINT PK_IDENTITE PRIMARY KEY (ENTREPRISE);
GO
ALTER TABLE dbo.JOURS_FERIES ADD CONSTRAINT PK_JOURS_FERIES PRIMARY KEY (DATES);
GO
ALTER TABLE dbo.POINTAGE ADD CONSTRAINT PK_POINTAGE PRIMARY KEY (MATRICULE, TEMPS);
GO
-- The punches of a span of time, whoever's they are (the collector's rounds).
CREATE INDEX IX_POINTAGE_TEMPS ON dbo.POINTAGE (TEMPS);
GO
ALTER TABLE dbo.POINTAGE_P ADD CONSTRAINT PK_POINTAGE_P PRIMARY KEY (MATRICULE, NOM_TIMING, MOIS, JOUR);
GO
ALTER TABLE dbo.POINTEUS ADD CONSTRAINT PK_POINTEUS PRIMARY KEY (N_POINTEUS);
GO
ALTER TABLE dbo.RESULT ADD CONSTRAINT PK_RESULT PRIMARY KEY (MATRICULE, MOIS, NOM_TIMING);
GO
ALTER TABLE dbo.TABLE_CHARGEMENT ADD PRIMARY KEY (Num);
GO
ALTER TABLE dbo.TACHE ADD CONSTRAINT PK_TACHE PRIMARY KEY (TACHE);
GO
ALTER TABLE dbo.TIMING ADD CONSTRAINT PK_TIMING PRIMARY KEY (NOM_TIMING);
GO
ALTER TABLE dbo.TYPE_TIMING ADD CONSTRAINT PK_TYPE_TIMING PRIMARY KEY (TYPE_TIMING1);
GO
ALTER TABLE dbo.TYPE_TIMING_LIG ADD CONSTRAINT PK_TYPE_TIMING_LIG PRIMARY KEY (TYPE_TIMING1, NOM_TIMING, DEBUT);
GO
ALTER TABLE dbo.UTILISATEUR ADD CONSTRAINT PK_UTILISATEUR PRIMARY KEY (UTILISATEUR);
GO
ALTER TABLE dbo.UTILISATEUR_TACHE ADD CONSTRAINT PK_UTILISATEUR_TACHE PRIMARY KEY (UTILISATEUR, TACHE);
GO
ALTER TABLE dbo.VERROU ADD CONSTRAINT PK_VERROU PRIMARY KEY (TRAVAIL);
GO
ALTER TABLE dbo.POINTAGE_HISTORIQUE ADD CONSTRAINT PK_POINTAGE_HISTORIQUE PRIMARY KEY (ID);
GO
CREATE INDEX IX_POINTAGE_HISTORIQUE_1 ON dbo.POINTAGE_HISTORIQUE (MATRICULE, TEMPS);
GO
ALTER TABLE dbo.POINTEUS_SANTE ADD CONSTRAINT PK_POINTEUS_SANTE PRIMARY KEY (CLE);
GO
ALTER TABLE dbo.POINTEUS_PUSH ADD CONSTRAINT PK_POINTEUS_PUSH PRIMARY KEY (NUMERO_SERIE);
GO
ALTER TABLE dbo.POINTEUS_COMMANDE ADD CONSTRAINT PK_POINTEUS_COMMANDE PRIMARY KEY (NUMERO_SERIE, ID);
GO
ALTER TABLE dbo.POINTEUS_UTILISATEUR ADD CONSTRAINT PK_POINTEUS_UTILISATEUR PRIMARY KEY (NUMERO_SERIE, PIN);
GO
-- An audit row is never changed nor deleted.
CREATE TRIGGER dbo.POINTAGE_HISTORIQUE_FIGE ON dbo.POINTAGE_HISTORIQUE AFTER UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  IF EXISTS (SELECT 1 FROM deleted)
    THROW 51000, N'Une ligne de l''historique des pointages ne se modifie pas et ne se supprime pas.', 1;
END
GO

-- Days an edit of a schedule, a type line, a holiday or a leave made stale.
CREATE TABLE dbo.MOIS_A_RECALCULER (
  ID    int IDENTITY(1,1) NOT NULL,
  DEBUT date,
  FIN   date,
  CONSTRAINT PK_MOIS_A_RECALCULER PRIMARY KEY (ID));
GO
CREATE TRIGGER dbo.TIMING_A_RECALCULER ON dbo.TIMING AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  INSERT INTO dbo.MOIS_A_RECALCULER (DEBUT, FIN) VALUES (NULL, NULL);
END
GO
CREATE TRIGGER dbo.TYPE_TIMING_LIG_A_RECALCULER ON dbo.TYPE_TIMING_LIG AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  INSERT INTO dbo.MOIS_A_RECALCULER (DEBUT, FIN)
    SELECT DEBUT, FIN FROM inserted UNION ALL SELECT DEBUT, FIN FROM deleted;
END
GO
CREATE TRIGGER dbo.JOURS_FERIES_A_RECALCULER ON dbo.JOURS_FERIES AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  INSERT INTO dbo.MOIS_A_RECALCULER (DEBUT, FIN)
    SELECT DATES, DATES FROM inserted UNION ALL SELECT DATES, DATES FROM deleted;
END
GO
CREATE TRIGGER dbo.EFFECTIF_VACANCES_A_RECALCULER ON dbo.EFFECTIF_VACANCES AFTER INSERT, UPDATE, DELETE AS
BEGIN
  SET NOCOUNT ON;
  INSERT INTO dbo.MOIS_A_RECALCULER (DEBUT, FIN)
    SELECT DEBUT, FIN FROM inserted UNION ALL SELECT DEBUT, FIN FROM deleted;
END
GO

IF OBJECT_ID(N'dbo.FK_TYPE_TIMING_LIG_1', N'F') IS NOT NULL
  ALTER TABLE dbo.TYPE_TIMING_LIG DROP CONSTRAINT FK_TYPE_TIMING_LIG_1;
GO
ALTER TABLE dbo.TYPE_TIMING_LIG ADD CONSTRAINT FK_TYPE_TIMING_LIG_1
  FOREIGN KEY (TYPE_TIMING1) REFERENCES dbo.TYPE_TIMING (TYPE_TIMING1)
  ON DELETE CASCADE ON UPDATE CASCADE;
GO
IF OBJECT_ID(N'dbo.FK_TYPE_TIMING_LIG_2', N'F') IS NOT NULL
  ALTER TABLE dbo.TYPE_TIMING_LIG DROP CONSTRAINT FK_TYPE_TIMING_LIG_2;
GO
ALTER TABLE dbo.TYPE_TIMING_LIG ADD CONSTRAINT FK_TYPE_TIMING_LIG_2
  FOREIGN KEY (NOM_TIMING) REFERENCES dbo.TIMING (NOM_TIMING)
  ON DELETE CASCADE ON UPDATE CASCADE;
GO
IF OBJECT_ID(N'dbo.FK_UTILISATEUR_TACHE_1', N'F') IS NOT NULL
  ALTER TABLE dbo.UTILISATEUR_TACHE DROP CONSTRAINT FK_UTILISATEUR_TACHE_1;
GO
ALTER TABLE dbo.UTILISATEUR_TACHE ADD CONSTRAINT FK_UTILISATEUR_TACHE_1
  FOREIGN KEY (UTILISATEUR) REFERENCES dbo.UTILISATEUR (UTILISATEUR)
  ON DELETE CASCADE ON UPDATE CASCADE;
GO
IF OBJECT_ID(N'dbo.FK_UTILISATEUR_TACHE_2', N'F') IS NOT NULL
  ALTER TABLE dbo.UTILISATEUR_TACHE DROP CONSTRAINT FK_UTILISATEUR_TACHE_2;
GO
ALTER TABLE dbo.UTILISATEUR_TACHE ADD CONSTRAINT FK_UTILISATEUR_TACHE_2
  FOREIGN KEY (TACHE) REFERENCES dbo.TACHE (TACHE)
  ON DELETE CASCADE ON UPDATE CASCADE;
GO

-- Restore of a backup file into the database @Base (created when missing), over the destination's
-- own files. This one reads the file list of servers up to 2014; Restore_base_2016 that of later ones.
CREATE PROCEDURE dbo.Restore_base
  @Base nvarchar(128),
  @From_File nvarchar(150)
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @rc int;
  DECLARE @sql nvarchar(max);
  DECLARE @db nvarchar(258) = QUOTENAME(@Base);

  IF DB_ID(@Base) IS NULL
    SET @sql = N'CREATE DATABASE ' + @db;
  ELSE
    SET @sql = N'ALTER DATABASE ' + @db + N' SET SINGLE_USER WITH ROLLBACK IMMEDIATE; '
             + N'ALTER DATABASE ' + @db + N' SET MULTI_USER;';
  EXEC sys.sp_executesql @sql;

  DECLARE @DataFile nvarchar(260), @LogFile nvarchar(260);
  SET @sql = N'SELECT TOP (1) @name = physical_name FROM ' + @db
           + N'.sys.database_files WHERE type = @type ORDER BY file_id';
  EXEC sys.sp_executesql @sql, N'@type tinyint, @name nvarchar(260) OUTPUT', @type = 0, @name = @DataFile OUTPUT;
  EXEC sys.sp_executesql @sql, N'@type tinyint, @name nvarchar(260) OUTPUT', @type = 1, @name = @LogFile OUTPUT;

  DECLARE @FileList TABLE (
    LogicalName nvarchar(128),
    PhysicalName nvarchar(260),
    Type char(1),
    FileGroupName nvarchar(128),
    Size numeric(20, 0),
    MaxSize numeric(20, 0),
    FileId bigint,
    CreateLSN numeric(25, 0),
    DropLSN numeric(25, 0),
    UniqueId uniqueidentifier,
    ReadOnlyLSN numeric(25, 0),
    ReadWriteLSN numeric(25, 0),
    BackupSizeInBytes bigint,
    SourceBlockSize int,
    FileGroupId int,
    LogGroupGUID uniqueidentifier,
    DifferentialBaseLSN numeric(25, 0),
    DifferentialBaseGUID uniqueidentifier,
    IsReadOnly bit,
    IsPresent bit,
    TDEThumbprint varbinary(32)
  );
  INSERT INTO @FileList
    EXEC sys.sp_executesql N'RESTORE FILELISTONLY FROM DISK = @file', N'@file nvarchar(150)', @file = @From_File;

  DECLARE @DataName nvarchar(128), @LogName nvarchar(128);
  SELECT @DataName = LogicalName FROM @FileList WHERE Type = 'D' AND FileId = 1;
  SELECT @LogName = LogicalName FROM @FileList WHERE Type = 'L' AND FileId = 2;
  IF @DataName IS NULL OR @LogName IS NULL OR @DataFile IS NULL OR @LogFile IS NULL
  BEGIN
    RAISERROR(N'Restore_base: data or log file not found in the backup or the destination.', 16, 1);
    RETURN 1;
  END

  SET @sql = N'RESTORE DATABASE ' + @db + N' FROM DISK = @file WITH REPLACE, '
           + N'MOVE @dataName TO @dataFile, MOVE @logName TO @logFile';
  EXEC @rc = sys.sp_executesql @sql,
    N'@file nvarchar(150), @dataName nvarchar(128), @dataFile nvarchar(260), @logName nvarchar(128), @logFile nvarchar(260)',
    @file = @From_File, @dataName = @DataName, @dataFile = @DataFile, @logName = @LogName, @logFile = @LogFile;
  RETURN @rc;
END
GO

-- Same as Restore_base, for servers from 2016 on, whose file list ends with SnapshotURL.
CREATE PROCEDURE dbo.Restore_base_2016
  @Base nvarchar(128),
  @From_File nvarchar(150)
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @rc int;
  DECLARE @sql nvarchar(max);
  DECLARE @db nvarchar(258) = QUOTENAME(@Base);

  IF DB_ID(@Base) IS NULL
    SET @sql = N'CREATE DATABASE ' + @db;
  ELSE
    SET @sql = N'ALTER DATABASE ' + @db + N' SET SINGLE_USER WITH ROLLBACK IMMEDIATE; '
             + N'ALTER DATABASE ' + @db + N' SET MULTI_USER;';
  EXEC sys.sp_executesql @sql;

  DECLARE @DataFile nvarchar(260), @LogFile nvarchar(260);
  SET @sql = N'SELECT TOP (1) @name = physical_name FROM ' + @db
           + N'.sys.database_files WHERE type = @type ORDER BY file_id';
  EXEC sys.sp_executesql @sql, N'@type tinyint, @name nvarchar(260) OUTPUT', @type = 0, @name = @DataFile OUTPUT;
  EXEC sys.sp_executesql @sql, N'@type tinyint, @name nvarchar(260) OUTPUT', @type = 1, @name = @LogFile OUTPUT;

  DECLARE @FileList TABLE (
    LogicalName nvarchar(128),
    PhysicalName nvarchar(260),
    Type char(1),
    FileGroupName nvarchar(128),
    Size numeric(20, 0),
    MaxSize numeric(20, 0),
    FileId bigint,
    CreateLSN numeric(25, 0),
    DropLSN numeric(25, 0),
    UniqueId uniqueidentifier,
    ReadOnlyLSN numeric(25, 0),
    ReadWriteLSN numeric(25, 0),
    BackupSizeInBytes bigint,
    SourceBlockSize int,
    FileGroupId int,
    LogGroupGUID uniqueidentifier,
    DifferentialBaseLSN numeric(25, 0),
    DifferentialBaseGUID uniqueidentifier,
    IsReadOnly bit,
    IsPresent bit,
    TDEThumbprint varbinary(32),
    SnapshotURL nvarchar(360)
  );
  INSERT INTO @FileList
    EXEC sys.sp_executesql N'RESTORE FILELISTONLY FROM DISK = @file', N'@file nvarchar(150)', @file = @From_File;

  DECLARE @DataName nvarchar(128), @LogName nvarchar(128);
  SELECT @DataName = LogicalName FROM @FileList WHERE Type = 'D' AND FileId = 1;
  SELECT @LogName = LogicalName FROM @FileList WHERE Type = 'L' AND FileId = 2;
  IF @DataName IS NULL OR @LogName IS NULL OR @DataFile IS NULL OR @LogFile IS NULL
  BEGIN
    RAISERROR(N'Restore_base_2016: data or log file not found in the backup or the destination.', 16, 1);
    RETURN 1;
  END

  SET @sql = N'RESTORE DATABASE ' + @db + N' FROM DISK = @file WITH REPLACE, '
           + N'MOVE @dataName TO @dataFile, MOVE @logName TO @logFile';
  EXEC @rc = sys.sp_executesql @sql,
    N'@file nvarchar(150), @dataName nvarchar(128), @dataFile nvarchar(260), @logName nvarchar(128), @logFile nvarchar(260)',
    @file = @From_File, @dataName = @DataName, @dataFile = @DataFile, @logName = @LogName, @logFile = @LogFile;
  RETURN @rc;
END
GO

-- Full backup of the database @base to the file @To_File, a path as the server sees it.
-- The database name is spliced as a quoted identifier and the path passed as a parameter,
-- so neither can change the statement.
-- INIT: a file holds one backup, so a second backup under the same name replaces the first.
CREATE PROCEDURE dbo.Sauvgarder_base
  @base nvarchar(100),
  @To_File nvarchar(150)
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @rc int;
  DECLARE @sql nvarchar(max) =
    N'BACKUP DATABASE ' + QUOTENAME(@base) + N' TO DISK = @file WITH INIT, COMPRESSION';
  EXEC @rc = sys.sp_executesql @sql, N'@file nvarchar(150)', @file = @To_File;
  RETURN @rc;
END
GO

-- Initial rows; the TIMING date-times are the derived columns of each schedule on the reference day 1899-12-30.
INSERT INTO dbo.IDENTITE (
  ENTREPRISE, ACTIVITE, ADRESSE, TEL1, TEL2, MOBILE1, MOBILE2, FAX, EMAIL, N_RC, NIS, RIB,
  ARTICLE_A_IMPOSITION, COMPTE, N_COMPTE, CAPITAL, SITE_WEB, NIF, ENTREPRISE_AR, LOGO, MOIS_PEREM,
  ARCHIVE_DIRECTORY)
VALUES (
  N'MON ENTREPRISE', N'', N'', N'', N'', N'', N'', N'', N'', N'', N'', N'', N'', N'', N'', NULL,
  N'', N'', N'', NULL, 6, N'D:\KOVA_POINTAGE\ARCHIVE\');
GO
INSERT INTO dbo.TACHE (TACHE, BUTTON_AR) VALUES (N'B_Effectif', N'');
INSERT INTO dbo.TACHE (TACHE, BUTTON_AR) VALUES (N'B_GRID_Chargement_Excel', N'');
INSERT INTO dbo.TACHE (TACHE, BUTTON_AR) VALUES (N'B_IDENTITE', N'');
INSERT INTO dbo.TACHE (TACHE, BUTTON_AR) VALUES (N'B_JOURS_FERIES', N'');
INSERT INTO dbo.TACHE (TACHE, BUTTON_AR) VALUES (N'B_Pointage', N'');
INSERT INTO dbo.TACHE (TACHE, BUTTON_AR) VALUES (N'B_POINTEUS', N'');
INSERT INTO dbo.TACHE (TACHE, BUTTON_AR) VALUES (N'B_Repare_Base', N'');
INSERT INTO dbo.TACHE (TACHE, BUTTON_AR) VALUES (N'B_Restore_base', N'');
INSERT INTO dbo.TACHE (TACHE, BUTTON_AR) VALUES (N'B_Restore_base_Principal', N'');
INSERT INTO dbo.TACHE (TACHE, BUTTON_AR) VALUES (N'B_Sauvgarger_Base', N'');
INSERT INTO dbo.TACHE (TACHE, BUTTON_AR) VALUES (N'B_TIMING', N'');
INSERT INTO dbo.TACHE (TACHE, BUTTON_AR) VALUES (N'B_TYPE_TIMING', N'');
INSERT INTO dbo.TACHE (TACHE, BUTTON_AR) VALUES (N'B_Utilisateur', N'');
INSERT INTO dbo.TACHE (TACHE, BUTTON_AR) VALUES (N'EFFECTIF_POINTEUS', N'');
INSERT INTO dbo.TACHE (TACHE, BUTTON_AR) VALUES (N'EFFECTIF_REMPLACER', N'');
INSERT INTO dbo.TACHE (TACHE, BUTTON_AR) VALUES (N'ACCUEIL_TABLEAU', N'');
INSERT INTO dbo.TACHE (TACHE, BUTTON_AR) VALUES (N'POINTAGE_POINTEUS', N'');
GO
INSERT INTO dbo.UTILISATEUR (UTILISATEUR, PASS) VALUES (N'admin', N'');
GO
INSERT INTO dbo.UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES (N'admin', N'B_Effectif', 1);
INSERT INTO dbo.UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES (N'admin', N'B_GRID_Chargement_Excel', 1);
INSERT INTO dbo.UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES (N'admin', N'B_IDENTITE', 1);
INSERT INTO dbo.UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES (N'admin', N'B_JOURS_FERIES', 1);
INSERT INTO dbo.UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES (N'admin', N'B_Pointage', 1);
INSERT INTO dbo.UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES (N'admin', N'B_POINTEUS', 1);
INSERT INTO dbo.UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES (N'admin', N'B_Repare_Base', 1);
INSERT INTO dbo.UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES (N'admin', N'B_Restore_base', 1);
INSERT INTO dbo.UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES (N'admin', N'B_Restore_base_Principal', 1);
INSERT INTO dbo.UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES (N'admin', N'B_Sauvgarger_Base', 1);
INSERT INTO dbo.UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES (N'admin', N'B_TIMING', 1);
INSERT INTO dbo.UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES (N'admin', N'B_TYPE_TIMING', 1);
INSERT INTO dbo.UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES (N'admin', N'B_Utilisateur', 1);
INSERT INTO dbo.UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES (N'admin', N'EFFECTIF_POINTEUS', 1);
INSERT INTO dbo.UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES (N'admin', N'EFFECTIF_REMPLACER', 1);
INSERT INTO dbo.UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES (N'admin', N'ACCUEIL_TABLEAU', 1);
INSERT INTO dbo.UTILISATEUR_TACHE (UTILISATEUR, TACHE, VALIDE) VALUES (N'admin', N'POINTAGE_POINTEUS', 1);
GO
INSERT INTO dbo.TIMING (
  NOM_TIMING, MIN_DEBUT, DEBUT, MAX_DEBUT, MIN_FIN, FIN, MAX_FIN, DUREE, DEBUT_C, FIN_C, PRIX_H,
  WEEKDAY1, JOURS_FERIES_INCLU, DEBUT_BREAK_TIME, DUREE_BREAK_TIME, DEBUT_BREAK_TIME_C,
  FIN_BREAK_TIME_C, PRIX_H_C, PRIX_H_B)
VALUES (
  N'JOUR', '02:00:00', '08:00:00', '00:15:00', '01:00:00', '17:00:00', '02:00:00', '09:00:00',
  '1899-12-30T08:00:00', '1899-12-30T17:00:00', 200, N'', 0, '12:00:00', '01:00:00',
  '1899-12-30T12:00:00', '1899-12-30T13:00:00', 250, 100);
INSERT INTO dbo.TIMING (
  NOM_TIMING, MIN_DEBUT, DEBUT, MAX_DEBUT, MIN_FIN, FIN, MAX_FIN, DUREE, DEBUT_C, FIN_C, PRIX_H,
  WEEKDAY1, JOURS_FERIES_INCLU, DEBUT_BREAK_TIME, DUREE_BREAK_TIME, DEBUT_BREAK_TIME_C,
  FIN_BREAK_TIME_C, PRIX_H_C, PRIX_H_B)
VALUES (
  N'Matin', '02:00:00', '08:00:00', '00:15:00', '01:00:00', '12:00:00', '02:00:00', '04:00:00',
  '1899-12-30T08:00:00', '1899-12-30T12:00:00', 200, N'7,1', 1, '00:00:00', '00:00:00',
  '1899-12-30T00:00:00', '1899-12-30T00:00:00', 200, 0);
INSERT INTO dbo.TIMING (
  NOM_TIMING, MIN_DEBUT, DEBUT, MAX_DEBUT, MIN_FIN, FIN, MAX_FIN, DUREE, DEBUT_C, FIN_C, PRIX_H,
  WEEKDAY1, JOURS_FERIES_INCLU, DEBUT_BREAK_TIME, DUREE_BREAK_TIME, DEBUT_BREAK_TIME_C,
  FIN_BREAK_TIME_C, PRIX_H_C, PRIX_H_B)
VALUES (
  N'Soire', '01:00:00', '13:00:00', '00:15:00', '01:00:00', '17:00:00', '02:00:00', '04:00:00',
  '1899-12-30T13:00:00', '1899-12-30T17:00:00', 200, N'7,1', 1, '00:00:00', '00:00:00',
  '1899-12-30T00:00:00', '1899-12-30T00:00:00', 200, 0);
GO
INSERT INTO dbo.TYPE_TIMING (TYPE_TIMING1) VALUES (N'JOUR');
INSERT INTO dbo.TYPE_TIMING (TYPE_TIMING1) VALUES (N'Matin_Soire');
GO
INSERT INTO dbo.TYPE_TIMING_LIG (TYPE_TIMING1, NOM_TIMING, DEBUT, FIN) VALUES (N'JOUR', N'JOUR', '2000-01-01', '3000-01-01');
INSERT INTO dbo.TYPE_TIMING_LIG (TYPE_TIMING1, NOM_TIMING, DEBUT, FIN) VALUES (N'Matin_Soire', N'Matin', '2000-01-01', '3000-01-01');
INSERT INTO dbo.TYPE_TIMING_LIG (TYPE_TIMING1, NOM_TIMING, DEBUT, FIN) VALUES (N'Matin_Soire', N'Soire', '2000-01-01', '3000-01-01');
GO
INSERT INTO dbo.GRID_EFFECTIF (MATRICULE, ETABLISSEMENT, DEPARTEMENT, N_POINTEUS, NOM, PRENOM, FONCTION1) VALUES (4, 2, 3, 1, 5, 6, 11);
GO
INSERT INTO dbo.GRID_POINTAGE (MATRICULE, DATE_TEMPS, DATE1, TIME1) VALUES (1, 2, 255, 255);
GO
INSERT INTO dbo.TABLE_CHARGEMENT (Num, ATables, AConditions) VALUES (1, N'IDENTITE', NULL);
INSERT INTO dbo.TABLE_CHARGEMENT (Num, ATables, AConditions) VALUES (2, N'TACHE', NULL);
INSERT INTO dbo.TABLE_CHARGEMENT (Num, ATables, AConditions) VALUES (3, N'TIMING', NULL);
INSERT INTO dbo.TABLE_CHARGEMENT (Num, ATables, AConditions) VALUES (4, N'TYPE_TIMING', NULL);
INSERT INTO dbo.TABLE_CHARGEMENT (Num, ATables, AConditions) VALUES (5, N'TYPE_TIMING_LIG', NULL);
INSERT INTO dbo.TABLE_CHARGEMENT (Num, ATables, AConditions) VALUES (6, N'UTILISATEUR', N' where utilisateur in (''Admin'',''admin'')');
INSERT INTO dbo.TABLE_CHARGEMENT (Num, ATables, AConditions) VALUES (7, N'UTILISATEUR_TACHE', N' where utilisateur in (''Admin'',''admin'')');
INSERT INTO dbo.TABLE_CHARGEMENT (Num, ATables, AConditions) VALUES (8, N'GRID_EFFECTIF', NULL);
INSERT INTO dbo.TABLE_CHARGEMENT (Num, ATables, AConditions) VALUES (9, N'GRID_POINTAGE', NULL);
INSERT INTO dbo.TABLE_CHARGEMENT (Num, ATables, AConditions) VALUES (10, N'TABLE_CHARGEMENT', NULL);
GO
INSERT INTO dbo.VERROU (TRAVAIL) VALUES (N'POINTAGES');
INSERT INTO dbo.VERROU (TRAVAIL) VALUES (N'CALCUL');
GO
-- Readers see the last committed rows instead of waiting for a long write to end, as
-- Firebird's snapshots do (a download or a computation holds its rows until it commits).
ALTER DATABASE CURRENT SET ALLOW_SNAPSHOT_ISOLATION ON;
GO
ALTER DATABASE CURRENT SET READ_COMMITTED_SNAPSHOT ON WITH ROLLBACK IMMEDIATE;
GO
