-- Korva_ReCheck examination database, SQL Server edition, schema version 1.
--
-- Run on an empty database (sqlcmd -d DATABASE -i sqlserver.sql); GO ends each batch.
-- Create the database with a Chinese collation (for example Chinese_PRC_CI_AS) so
-- that varchar columns and the library's plain string literals keep Chinese text.
--
-- Tables, columns, keys and indexes match the embedded edition; its procedure table
-- has no counterpart here, the procedures are real ones.

-- One row per visit, keyed by its bar code. A first visit has an empty FirstBarID, a
-- re-check visit holds the bar code of the first visit there.
CREATE TABLE TJPersonRecs (
  BarID varchar(30) NOT NULL CONSTRAINT PK_TJPersonRecs PRIMARY KEY,
  Name varchar(50) DEFAULT '',
  AreaName varchar(100) DEFAULT '',
  BatchID varchar(30) DEFAULT '',
  Birthday datetime,
  CardType varchar(30) DEFAULT '',
  CardYears int DEFAULT 0,
  ChkDt datetime,
  DeployDt datetime,
  Doctor varchar(50) DEFAULT '',
  Evaluate varchar(500) DEFAULT '',
  FormPCount int DEFAULT 0,
  NameOfUnits varchar(200) DEFAULT '',
  Nationality varchar(50) DEFAULT '',
  NoOfIDCard varchar(30) DEFAULT '',
  PassWord varchar(50) DEFAULT '',
  Rebate varchar(30) DEFAULT '',
  RegDate datetime,
  RegisterMan varchar(50) DEFAULT '',
  SecDt datetime,
  Sex varchar(10) DEFAULT '',
  ShortNameOfUnits varchar(100) DEFAULT '',
  VerifyCode varchar(50) DEFAULT '',
  Status varchar(30) DEFAULT '',
  Term datetime,
  TestID int NOT NULL DEFAULT 0,
  Trade varchar(100) DEFAULT '',
  TypeOfUnits varchar(100) DEFAULT '',
  TypeOfWork varchar(100) DEFAULT '',
  SelItemType int DEFAULT 0,
  SelItemCodes varchar(max) DEFAULT '',
  ArchivesID varchar(30) DEFAULT '',
  ResultFlag int DEFAULT 0,
  pxDeployDt datetime,
  pxTerm datetime,
  pxCardYears int DEFAULT 0,
  DefSetCodes varchar(max) DEFAULT '',
  Vocational bit DEFAULT 0,
  Appraise varchar(500) DEFAULT '',
  HazardName varchar(1000) DEFAULT '',
  CareerName varchar(100) DEFAULT '',
  ExportFlag int DEFAULT 0,
  ExportDate datetime,
  ImportFlag int DEFAULT 0,
  ImportDate datetime,
  CountrysideFlag varchar(10) DEFAULT '',
  ReAppraise varchar(500) DEFAULT '',
  MarrStatus varchar(20) DEFAULT '',
  WorkDate datetime,
  CountryName varchar(100) DEFAULT '',
  WorkAge varchar(20) DEFAULT '',
  MainDoc varchar(50) DEFAULT '',
  SectorID varchar(30) DEFAULT '',
  JinJiResult varchar(max) DEFAULT '',
  JinJiYiJian varchar(max) DEFAULT '',
  OtherResult varchar(max) DEFAULT '',
  OtherResultYiJian varchar(max) DEFAULT '',
  Department varchar(100) DEFAULT '',
  OccupationalDisease bit DEFAULT 0,
  OccupationalJinJi bit DEFAULT 0,
  IsReCheck bit NOT NULL DEFAULT 0,
  IsOtherResult bit DEFAULT 0,
  IsCheckFlag bit NOT NULL DEFAULT 0,
  ContractCode varchar(50) DEFAULT '',
  MainDate datetime,
  FirstBarID varchar(30) NOT NULL DEFAULT '',
  CardPrintedFlag bit DEFAULT 0,
  XId varchar(50) DEFAULT '',
  XIdDate datetime
);
GO

-- All visits of a person in examination order, and the open re-check test.
CREATE INDEX IX_TJPersonRecs_FirstBarID ON TJPersonRecs (FirstBarID, TestID);
GO

-- One re-check visit per examination number of a first visit, whichever workstation
-- registers it. (A filtered index: sessions that write the table need the ANSI
-- options ODBC drivers set by default, QUOTED_IDENTIFIER and ANSI_NULLS among them.)
CREATE UNIQUE INDEX UX_TJPersonRecs_ReCheck ON TJPersonRecs (FirstBarID, TestID)
  WHERE FirstBarID <> '';
GO

-- The search for first visits concluded for re-check.
CREATE INDEX IX_TJPersonRecs_IsReCheck ON TJPersonRecs (IsReCheck, FirstBarID);
GO

-- One result per visit, item and examination number; the key also finds a visit's
-- results by bar code.
CREATE TABLE TJCheckResults (
  BarID varchar(30) NOT NULL,
  ChkDoc varchar(50) DEFAULT '',
  ChkDt datetime,
  ChkFlag bit DEFAULT 0,
  ItemCode varchar(30) NOT NULL,
  Memo varchar(max) DEFAULT '',
  ResultValue varchar(500) DEFAULT '',
  TestID int NOT NULL DEFAULT 0,
  ResultFlag int DEFAULT 0,
  ChkSec int DEFAULT 0,
  IsInstrument int DEFAULT 0,
  SampleFlag int DEFAULT 0,
  IsAddItem int DEFAULT 0,
  Rm float DEFAULT 0,
  Rebate float DEFAULT 0,
  chuliyijian varchar(max) DEFAULT '',
  tijianjielun varchar(30) DEFAULT '',
  Propose varchar(max) DEFAULT '',
  HazardNames varchar(1000) DEFAULT '',
  ItemMustCheck int DEFAULT 0,
  IsAppraise varchar(10) DEFAULT '',
  Units varchar(30) DEFAULT '',
  CONSTRAINT PK_TJCheckResults PRIMARY KEY (BarID, ItemCode, TestID)
);
GO

-- Criteria that apply to a result; the key's first three columns find a result's rows.
CREATE TABLE TJCheckResultsDesc (
  BarID varchar(30) NOT NULL,
  ItemCode varchar(30) NOT NULL,
  TestID int NOT NULL DEFAULT 0,
  CriterionID int NOT NULL,
  CONSTRAINT PK_TJCheckResultsDesc PRIMARY KEY (BarID, ItemCode, TestID, CriterionID)
);
GO

-- At most one photo per visit, a complete JPEG stream (possibly empty).
CREATE TABLE TJPhoto (
  BarID varchar(30) NOT NULL CONSTRAINT PK_TJPhoto PRIMARY KEY,
  Operator varchar(50) DEFAULT '',
  Photo varbinary(max),
  DateOfOperation datetime,
  TypeOfPhoto varchar(30) DEFAULT ''
);
GO

-- Items whose new results are handed to an interface procedure.
CREATE TABLE TJItemSendToInterface (
  ItemCode varchar(30) NOT NULL CONSTRAINT PK_TJItemSendToInterface PRIMARY KEY,
  SendToInterface varchar(128) DEFAULT ''
);
GO

-- Interface table filled by p_SendToBInterface for the ultrasound workstation.
CREATE TABLE TJBInterface (
  BarID varchar(30) NOT NULL,
  ItemCode varchar(30) NOT NULL,
  TestID int NOT NULL DEFAULT 0,
  SendTime datetime
);
GO

CREATE INDEX IX_TJBInterface_Result ON TJBInterface (BarID, ItemCode, TestID);
GO

-- Coded vocabularies, grouped by ParentDictID (06: result conclusion codes).
CREATE TABLE TJDict (
  DictID varchar(30) NOT NULL CONSTRAINT PK_TJDict PRIMARY KEY,
  ParentDictID varchar(30) DEFAULT '',
  DictName varchar(200) DEFAULT '',
  Grade int DEFAULT 0,
  Value varchar(50) DEFAULT '',
  TypeOfValue varchar(30) DEFAULT '',
  PYCode varchar(100) DEFAULT '',
  WBCode varchar(100) DEFAULT '',
  IsDefault bit DEFAULT 0,
  Remark varchar(500) DEFAULT ''
);
GO

-- A group's entries in DictID order.
CREATE INDEX IX_TJDict_ParentDictID ON TJDict (ParentDictID, DictID);
GO

-- The examination item catalogue. ItemID is drawn by the library (highest plus one).
CREATE TABLE TJItem (
  ItemID int NOT NULL CONSTRAINT PK_TJItem PRIMARY KEY,
  ItemCode varchar(30) NOT NULL CONSTRAINT UQ_TJItem_ItemCode UNIQUE,
  ItemName varchar(100) NOT NULL DEFAULT '',
  AbCustom varchar(50) DEFAULT '',
  AbForPY varchar(50) DEFAULT '',
  AbForWB varchar(50) DEFAULT '',
  AliasID varchar(30) DEFAULT '',
  CheckOrder int DEFAULT 0,
  DispOrder int DEFAULT 0,
  HintForLower varchar(200) DEFAULT '',
  HintForUpper varchar(200) DEFAULT '',
  IsSecCheck bit DEFAULT 0,
  IsInUse bit DEFAULT 1,
  IsRePorted bit DEFAULT 0,
  ItemUnit varchar(30) DEFAULT '',
  LowerLimit varchar(30) DEFAULT '',
  UpLimit varchar(30) DEFAULT '',
  Max varchar(30) DEFAULT '',
  Min varchar(30) DEFAULT '',
  NaturalResult varchar(200) DEFAULT '',
  ResultType int DEFAULT 0,
  SampleTypeID int DEFAULT 0,
  Sex varchar(10) DEFAULT '',
  UnitPrice float DEFAULT 0,
  StandItemName varchar(100) DEFAULT '',
  CateId int DEFAULT 0,
  CateName varchar(100) DEFAULT '',
  ChargeType varchar(50) DEFAULT '',
  ItemType int NOT NULL DEFAULT 0,
  ItemsString varchar(max) DEFAULT '',
  IsHaveExamProcess bit DEFAULT 0,
  IsInstrument bit DEFAULT 0,
  ValueFormat varchar(50) DEFAULT '',
  ExcludeItems varchar(1000) DEFAULT ''
);
GO

-- The catalogue order and the lookups by type or name.
CREATE INDEX IX_TJItem_ItemType ON TJItem (ItemType, ItemName);
GO

CREATE INDEX IX_TJItem_ItemName ON TJItem (ItemName);
GO

-- Charge rows of a visit; ID is assigned by the database.
CREATE TABLE TJCharge (
  ID int IDENTITY(1,1) NOT NULL CONSTRAINT PK_TJCharge PRIMARY KEY,
  BarID varchar(30) NOT NULL,
  ItemName varchar(100) DEFAULT '',
  Rm float DEFAULT 0,
  Om float DEFAULT 0,
  Rebate float DEFAULT 1,
  BFlag bit DEFAULT 0,
  Memo varchar(500) DEFAULT '',
  BillType varchar(30) DEFAULT '',
  BillNo varchar(50) DEFAULT '',
  TestID int NOT NULL DEFAULT 0,
  GetDt datetime,
  DeptNo varchar(30) DEFAULT '',
  ItemCode varchar(30) DEFAULT '',
  RebateName varchar(50) DEFAULT ''
);
GO

CREATE INDEX IX_TJCharge_BarID ON TJCharge (BarID, TestID);
GO

-- Sample types; ID is assigned by the database, SampleTypeID is the number items use.
CREATE TABLE TJSampleType (
  ID int IDENTITY(1,1) NOT NULL CONSTRAINT PK_TJSampleType PRIMARY KEY,
  SampleTypeID int NOT NULL DEFAULT 0,
  SampleTypeName varchar(50) DEFAULT ''
);
GO

CREATE INDEX IX_TJSampleType_SampleTypeID ON TJSampleType (SampleTypeID);
GO

-- Specimens of a visit, identified by bar code, sample type and sample number.
CREATE TABLE TJSamples (
  BarID varchar(30) NOT NULL,
  SampleID varchar(30) NOT NULL,
  SampleDT datetime,
  SampleDoc varchar(50) DEFAULT '',
  IsInUse bit DEFAULT 1,
  AddItemFlag int DEFAULT 0,
  InPutTime datetime,
  InPutMan varchar(50) DEFAULT '',
  TestID int NOT NULL DEFAULT 0,
  SampleTypeID int NOT NULL DEFAULT 0,
  CONSTRAINT PK_TJSamples PRIMARY KEY (BarID, SampleTypeID, SampleID)
);
GO

-- The latest sample of a visit, examination number and type.
CREATE INDEX IX_TJSamples_Latest ON TJSamples (BarID, TestID, SampleTypeID, InPutTime);
GO

-- The visit of a sample number.
CREATE INDEX IX_TJSamples_SampleID ON TJSamples (SampleID);
GO

-- Re-check rules: the items CheckItemNames replace a code of reCheckItemcodes.
CREATE TABLE TJReCheckItemRecords (
  ID int IDENTITY(1,1) NOT NULL CONSTRAINT PK_TJReCheckItemRecords PRIMARY KEY,
  ProcessName varchar(100) DEFAULT '',
  CheckItemNames varchar(max) DEFAULT '',
  reCheckItemcodes varchar(500) DEFAULT '',
  PRI int DEFAULT 0
);
GO

CREATE INDEX IX_TJReCheckItemRecords_Codes ON TJReCheckItemRecords (reCheckItemcodes);
GO

-- Items that count for the appraisal.
CREATE TABLE TJSummaryItemSet (
  ItemCode varchar(30) NOT NULL CONSTRAINT PK_TJSummaryItemSet PRIMARY KEY,
  IsAppraise bit DEFAULT 0
);
GO

-- Items that a hazard requires for an examination category.
CREATE TABLE TJHazardCheckItem (
  HazardName varchar(100) NOT NULL,
  CareerName varchar(100) NOT NULL,
  ItemCode varchar(30) NOT NULL,
  CONSTRAINT PK_TJHazardCheckItem PRIMARY KEY (HazardName, CareerName, ItemCode)
);
GO

-- Contracts with employers; ID is assigned by the database.
CREATE TABLE TJContract (
  ID int IDENTITY(1,1) NOT NULL CONSTRAINT PK_TJContract PRIMARY KEY,
  Code varchar(50) NOT NULL DEFAULT '',
  RegDate datetime,
  WriteDate datetime,
  UnitName varchar(200) DEFAULT ''
);
GO

CREATE INDEX IX_TJContract_Code ON TJContract (Code);
GO

-- The visits as the reading parts see them. A plain projection of the table, so
-- lookups through it use the table's indexes.
CREATE VIEW TJPersonBaseView AS
SELECT BarID, Name, AreaName, BatchID, Birthday, CardType, CardYears, ChkDt, DeployDt,
       Doctor, Evaluate, FormPCount, NameOfUnits, Nationality, NoOfIDCard, PassWord,
       Rebate, RegDate, RegisterMan, SecDt, Sex, ShortNameOfUnits, VerifyCode, Status,
       Term, TestID, Trade, TypeOfUnits, TypeOfWork, SelItemType, SelItemCodes,
       ArchivesID, ResultFlag, pxDeployDt, pxTerm, pxCardYears, DefSetCodes, Vocational,
       Appraise, HazardName, CareerName, ExportFlag, ExportDate, ImportFlag, ImportDate,
       CountrysideFlag, ReAppraise, MarrStatus, WorkDate, CountryName, WorkAge, MainDoc,
       SectorID, JinJiResult, JinJiYiJian, OtherResult, OtherResultYiJian, Department,
       OccupationalDisease, OccupationalJinJi, IsReCheck, IsOtherResult, IsCheckFlag,
       ContractCode, MainDate, FirstBarID, CardPrintedFlag, XId, XIdDate
FROM TJPersonRecs;
GO

-- The results as the per-examination lists read them: the table's own columns only,
-- so the joined reads select each catalogue and examinee column once.
CREATE VIEW TJCheckResultsBaseView AS
SELECT BarID, ChkDoc, ChkDt, ChkFlag, ItemCode, Memo, ResultValue, TestID, ResultFlag,
       ChkSec, IsInstrument, SampleFlag, IsAddItem, Rm, Rebate, chuliyijian, tijianjielun,
       Propose, HazardNames, ItemMustCheck, IsAppraise, Units
FROM TJCheckResults;
GO

-- The items (combined items, check sets) that a hazard requires for a category,
-- with their catalogue name and type; codes missing from the catalogue drop out.
CREATE VIEW TJHazardView AS
SELECT h.HazardName, h.CareerName, h.ItemCode, i.ItemName, i.ItemType
FROM TJHazardCheckItem h
INNER JOIN TJItem i ON i.ItemCode = h.ItemCode;
GO

-- exec p_SendToBInterface BarID, ItemCode, TestID: queue a new result for the
-- ultrasound workstation. The library passes all three values as strings.
CREATE PROCEDURE p_SendToBInterface
  @BarID varchar(30),
  @ItemCode varchar(30),
  @TestID varchar(10)
AS
BEGIN
  SET NOCOUNT ON;
  INSERT INTO TJBInterface (BarID, ItemCode, TestID, SendTime)
  VALUES (@BarID, @ItemCode, CAST(@TestID AS int), GETDATE());
END;
GO

-- Schema version, for later migrations.
CREATE TABLE KorvaSchema (
  Version int NOT NULL
);
GO

INSERT INTO KorvaSchema (Version) VALUES (1);
GO

-- ---------------------------------------------------------------------------
-- The workstation host's own tables: users, system parameters, saved query
-- conditions and numbering rules with their counters.

-- FunctionCodes is a code list: each granted code followed by ';'.
CREATE TABLE HostUsers (
  UserName varchar(50) NOT NULL PRIMARY KEY,
  AccountValue varchar(50) NULL,
  FunctionCodes varchar(4000) NOT NULL DEFAULT ''
);
GO

CREATE TABLE HostSysParams (
  ParamOrder int NOT NULL PRIMARY KEY,
  ParamName varchar(100) NOT NULL,
  ParamValue varchar(1000) NOT NULL DEFAULT ''
);
GO

-- Empty: no result is handed to an interface procedure until a site sets it.
INSERT INTO HostSysParams (ParamOrder, ParamName, ParamValue) VALUES (1, 'BInterfaceDataBase', '');
GO

CREATE TABLE HostQueries (
  UserName varchar(50) NOT NULL,
  QuerySource varchar(100) NOT NULL,
  QueryName varchar(100) NOT NULL,
  QuerySQL varchar(4000) NOT NULL DEFAULT '',
  DispOrder int NOT NULL DEFAULT 0,
  PRIMARY KEY (UserName, QuerySource, QueryName)
);
GO

CREATE TABLE HostNumberRules (
  RuleNo int NOT NULL PRIMARY KEY,
  RuleName varchar(100) NOT NULL DEFAULT ''
);
GO

-- FieldKind 1 fixed text (FieldFormat), 2 date (FieldFormat such as yyMMdd),
-- 4 sequence; MaskPositions lists the positions, each followed by ';', whose text
-- a sequence field's mask keeps.
CREATE TABLE HostNumberFields (
  RuleNo int NOT NULL,
  Position int NOT NULL,
  CalcOrder int NOT NULL DEFAULT 0,
  FieldLength int NOT NULL DEFAULT 0,
  FieldKind int NOT NULL DEFAULT 1,
  FieldFormat varchar(100) NOT NULL DEFAULT '',
  MaskPositions varchar(100) NOT NULL DEFAULT '',
  PRIMARY KEY (RuleNo, Position)
);
GO

-- CounterValue: the last sequence value drawn under the mask.
CREATE TABLE HostSeqCounters (
  CounterMask varchar(200) NOT NULL PRIMARY KEY,
  CounterValue int NOT NULL DEFAULT 0
);
GO

-- Rule 15, the bar codes of visits: yyMMdd and a 4-digit sequence counted per day.
INSERT INTO HostNumberRules (RuleNo, RuleName) VALUES (15, 'BarID');
INSERT INTO HostNumberFields (RuleNo, Position, CalcOrder, FieldLength, FieldKind, FieldFormat,
                              MaskPositions)
VALUES (15, 1, 1, 6, 2, 'yyMMdd', ''), (15, 2, 2, 4, 4, '', '1;');
GO
