-- Korva_ReCheck examination database, PostgreSQL edition, schema version 1.
--
-- Run on an empty database as its owner:
--   createdb -E UTF8 -T template0 korva
--   psql -v ON_ERROR_STOP=1 -d korva -f postgres.sql
--
-- Tables, columns, keys and indexes match the embedded and SQL Server editions. Text
-- columns are citext: they compare, sort and match LIKE without regard to letter
-- case, as the SQL Server database's case-insensitive collation does. The
-- interface-table procedures are functions; "exec p 'a', 'b'" calls p('a', 'b').

CREATE EXTENSION IF NOT EXISTS citext;

-- T-SQL's '+' where the library's statements add to, or join, text columns whose
-- type the translator cannot see ("MAX(ItemCode) + 1", "A.BarID + B.ItemCode"):
-- text plus a number is a number, text plus text is text.
CREATE FUNCTION korva_text_plus_int(citext, bigint) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT CAST(CAST($1 AS text) AS bigint) + $2';
CREATE FUNCTION korva_int_plus_text(bigint, citext) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT $1 + CAST(CAST($2 AS text) AS bigint)';
CREATE FUNCTION korva_text_plus_text(citext, citext) RETURNS citext
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT CAST(CAST($1 AS text) || CAST($2 AS text) AS citext)';
CREATE OPERATOR + (LEFTARG = citext, RIGHTARG = bigint, FUNCTION = korva_text_plus_int);
CREATE OPERATOR + (LEFTARG = bigint, RIGHTARG = citext, FUNCTION = korva_int_plus_text);
CREATE OPERATOR + (LEFTARG = citext, RIGHTARG = citext, FUNCTION = korva_text_plus_text);

-- One row per visit, keyed by its bar code. A first visit has an empty FirstBarID, a
-- re-check visit holds the bar code of the first visit there.
CREATE TABLE TJPersonRecs (
  BarID citext NOT NULL CONSTRAINT PK_TJPersonRecs PRIMARY KEY,
  Name citext DEFAULT '',
  AreaName citext DEFAULT '',
  BatchID citext DEFAULT '',
  Birthday timestamp,
  CardType citext DEFAULT '',
  CardYears int DEFAULT 0,
  ChkDt timestamp,
  DeployDt timestamp,
  Doctor citext DEFAULT '',
  Evaluate citext DEFAULT '',
  FormPCount int DEFAULT 0,
  NameOfUnits citext DEFAULT '',
  Nationality citext DEFAULT '',
  NoOfIDCard citext DEFAULT '',
  PassWord citext DEFAULT '',
  Rebate citext DEFAULT '',
  RegDate timestamp,
  RegisterMan citext DEFAULT '',
  SecDt timestamp,
  Sex citext DEFAULT '',
  ShortNameOfUnits citext DEFAULT '',
  VerifyCode citext DEFAULT '',
  Status citext DEFAULT '',
  Term timestamp,
  TestID int NOT NULL DEFAULT 0,
  Trade citext DEFAULT '',
  TypeOfUnits citext DEFAULT '',
  TypeOfWork citext DEFAULT '',
  SelItemType int DEFAULT 0,
  SelItemCodes citext DEFAULT '',
  ArchivesID citext DEFAULT '',
  ResultFlag int DEFAULT 0,
  pxDeployDt timestamp,
  pxTerm timestamp,
  pxCardYears int DEFAULT 0,
  DefSetCodes citext DEFAULT '',
  Vocational smallint DEFAULT 0,
  Appraise citext DEFAULT '',
  HazardName citext DEFAULT '',
  CareerName citext DEFAULT '',
  ExportFlag int DEFAULT 0,
  ExportDate timestamp,
  ImportFlag int DEFAULT 0,
  ImportDate timestamp,
  CountrysideFlag citext DEFAULT '',
  ReAppraise citext DEFAULT '',
  MarrStatus citext DEFAULT '',
  WorkDate timestamp,
  CountryName citext DEFAULT '',
  WorkAge citext DEFAULT '',
  MainDoc citext DEFAULT '',
  SectorID citext DEFAULT '',
  JinJiResult citext DEFAULT '',
  JinJiYiJian citext DEFAULT '',
  OtherResult citext DEFAULT '',
  OtherResultYiJian citext DEFAULT '',
  Department citext DEFAULT '',
  OccupationalDisease smallint DEFAULT 0,
  OccupationalJinJi smallint DEFAULT 0,
  IsReCheck smallint NOT NULL DEFAULT 0,
  IsOtherResult smallint DEFAULT 0,
  IsCheckFlag smallint NOT NULL DEFAULT 0,
  ContractCode citext DEFAULT '',
  MainDate timestamp,
  FirstBarID citext NOT NULL DEFAULT '',
  CardPrintedFlag smallint DEFAULT 0,
  XId citext DEFAULT '',
  XIdDate timestamp
);

-- All visits of a person in examination order, and the open re-check test.
CREATE INDEX IX_TJPersonRecs_FirstBarID ON TJPersonRecs (FirstBarID, TestID);

-- One re-check visit per examination number of a first visit, whichever workstation
-- registers it.
CREATE UNIQUE INDEX UX_TJPersonRecs_ReCheck ON TJPersonRecs (FirstBarID, TestID)
  WHERE FirstBarID <> '';

-- The search for first visits concluded for re-check.
CREATE INDEX IX_TJPersonRecs_IsReCheck ON TJPersonRecs (IsReCheck, FirstBarID);
CREATE INDEX IX_TJPersonRecs_ReCheckUnit ON TJPersonRecs (IsReCheck, FirstBarID, NameOfUnits, RegDate);

-- One result per visit, item and examination number; the key also finds a visit's
-- results by bar code.
CREATE TABLE TJCheckResults (
  BarID citext NOT NULL,
  ChkDoc citext DEFAULT '',
  ChkDt timestamp,
  ChkFlag smallint DEFAULT 0,
  ItemCode citext NOT NULL,
  Memo citext DEFAULT '',
  ResultValue citext DEFAULT '',
  TestID int NOT NULL DEFAULT 0,
  ResultFlag int DEFAULT 0,
  ChkSec int DEFAULT 0,
  IsInstrument int DEFAULT 0,
  SampleFlag int DEFAULT 0,
  IsAddItem int DEFAULT 0,
  Rm double precision DEFAULT 0,
  Rebate double precision DEFAULT 0,
  chuliyijian citext DEFAULT '',
  tijianjielun citext DEFAULT '',
  Propose citext DEFAULT '',
  HazardNames citext DEFAULT '',
  ItemMustCheck int DEFAULT 0,
  IsAppraise citext DEFAULT '',
  Units citext DEFAULT '',
  CONSTRAINT PK_TJCheckResults PRIMARY KEY (BarID, ItemCode, TestID)
);

-- Criteria that apply to a result; the key's first three columns find a result's rows.
CREATE TABLE TJCheckResultsDesc (
  BarID citext NOT NULL,
  ItemCode citext NOT NULL,
  TestID int NOT NULL DEFAULT 0,
  CriterionID int NOT NULL,
  CONSTRAINT PK_TJCheckResultsDesc PRIMARY KEY (BarID, ItemCode, TestID, CriterionID)
);

-- At most one photo per visit, a complete JPEG stream (possibly empty).
CREATE TABLE TJPhoto (
  BarID citext NOT NULL CONSTRAINT PK_TJPhoto PRIMARY KEY,
  Operator citext DEFAULT '',
  Photo bytea,
  DateOfOperation timestamp,
  TypeOfPhoto citext DEFAULT ''
);

-- Items whose new results are handed to an interface procedure.
CREATE TABLE TJItemSendToInterface (
  ItemCode citext NOT NULL CONSTRAINT PK_TJItemSendToInterface PRIMARY KEY,
  SendToInterface citext DEFAULT ''
);

-- Interface table filled by p_SendToBInterface for the ultrasound workstation.
CREATE TABLE TJBInterface (
  BarID citext NOT NULL,
  ItemCode citext NOT NULL,
  TestID int NOT NULL DEFAULT 0,
  SendTime timestamp
);

CREATE INDEX IX_TJBInterface_Result ON TJBInterface (BarID, ItemCode, TestID);

-- Coded vocabularies, grouped by ParentDictID (06: result conclusion codes).
CREATE TABLE TJDict (
  DictID citext NOT NULL CONSTRAINT PK_TJDict PRIMARY KEY,
  ParentDictID citext DEFAULT '',
  DictName citext DEFAULT '',
  Grade int DEFAULT 0,
  Value citext DEFAULT '',
  TypeOfValue citext DEFAULT '',
  PYCode citext DEFAULT '',
  WBCode citext DEFAULT '',
  IsDefault smallint DEFAULT 0,
  Remark citext DEFAULT ''
);

-- A group's entries in DictID order.
CREATE INDEX IX_TJDict_ParentDictID ON TJDict (ParentDictID, DictID);

-- The examination item catalogue. ItemID is drawn by the library (highest plus one).
CREATE TABLE TJItem (
  ItemID int NOT NULL CONSTRAINT PK_TJItem PRIMARY KEY,
  ItemCode citext NOT NULL CONSTRAINT UQ_TJItem_ItemCode UNIQUE,
  ItemName citext NOT NULL DEFAULT '',
  AbCustom citext DEFAULT '',
  AbForPY citext DEFAULT '',
  AbForWB citext DEFAULT '',
  AliasID citext DEFAULT '',
  CheckOrder int DEFAULT 0,
  DispOrder int DEFAULT 0,
  HintForLower citext DEFAULT '',
  HintForUpper citext DEFAULT '',
  IsSecCheck smallint DEFAULT 0,
  IsInUse smallint DEFAULT 1,
  IsRePorted smallint DEFAULT 0,
  ItemUnit citext DEFAULT '',
  LowerLimit citext DEFAULT '',
  UpLimit citext DEFAULT '',
  Max citext DEFAULT '',
  Min citext DEFAULT '',
  NaturalResult citext DEFAULT '',
  ResultType int DEFAULT 0,
  SampleTypeID int DEFAULT 0,
  Sex citext DEFAULT '',
  UnitPrice double precision DEFAULT 0,
  StandItemName citext DEFAULT '',
  CateId int DEFAULT 0,
  CateName citext DEFAULT '',
  ChargeType citext DEFAULT '',
  ItemType int NOT NULL DEFAULT 0,
  ItemsString citext DEFAULT '',
  IsHaveExamProcess smallint DEFAULT 0,
  IsInstrument smallint DEFAULT 0,
  ValueFormat citext DEFAULT '',
  ExcludeItems citext DEFAULT ''
);

-- The catalogue order and the lookups by type or name.
CREATE INDEX IX_TJItem_ItemType ON TJItem (ItemType, ItemName);

CREATE INDEX IX_TJItem_ItemName ON TJItem (ItemName);

-- Charge rows of a visit; ID is assigned by the database.
CREATE TABLE TJCharge (
  ID int GENERATED BY DEFAULT AS IDENTITY NOT NULL CONSTRAINT PK_TJCharge PRIMARY KEY,
  BarID citext NOT NULL,
  ItemName citext DEFAULT '',
  Rm double precision DEFAULT 0,
  Om double precision DEFAULT 0,
  Rebate double precision DEFAULT 1,
  BFlag smallint DEFAULT 0,
  Memo citext DEFAULT '',
  BillType citext DEFAULT '',
  BillNo citext DEFAULT '',
  TestID int NOT NULL DEFAULT 0,
  GetDt timestamp,
  DeptNo citext DEFAULT '',
  ItemCode citext DEFAULT '',
  RebateName citext DEFAULT ''
);

CREATE INDEX IX_TJCharge_BarID ON TJCharge (BarID, TestID);

-- Sample types; ID is assigned by the database, SampleTypeID is the number items use.
CREATE TABLE TJSampleType (
  ID int GENERATED BY DEFAULT AS IDENTITY NOT NULL CONSTRAINT PK_TJSampleType PRIMARY KEY,
  SampleTypeID int NOT NULL DEFAULT 0,
  SampleTypeName citext DEFAULT ''
);

CREATE INDEX IX_TJSampleType_SampleTypeID ON TJSampleType (SampleTypeID);

-- Specimens of a visit, identified by bar code, sample type and sample number.
CREATE TABLE TJSamples (
  BarID citext NOT NULL,
  SampleID citext NOT NULL,
  SampleDT timestamp,
  SampleDoc citext DEFAULT '',
  IsInUse smallint DEFAULT 1,
  AddItemFlag int DEFAULT 0,
  InPutTime timestamp,
  InPutMan citext DEFAULT '',
  TestID int NOT NULL DEFAULT 0,
  SampleTypeID int NOT NULL DEFAULT 0,
  CONSTRAINT PK_TJSamples PRIMARY KEY (BarID, SampleTypeID, SampleID)
);

-- The latest sample of a visit, examination number and type.
CREATE INDEX IX_TJSamples_Latest ON TJSamples (BarID, TestID, SampleTypeID, InPutTime);

-- The visit of a sample number.
CREATE INDEX IX_TJSamples_SampleID ON TJSamples (SampleID);

-- Re-check rules: the items CheckItemNames replace a code of reCheckItemcodes.
CREATE TABLE TJReCheckItemRecords (
  ID int GENERATED BY DEFAULT AS IDENTITY NOT NULL CONSTRAINT PK_TJReCheckItemRecords PRIMARY KEY,
  ProcessName citext DEFAULT '',
  CheckItemNames citext DEFAULT '',
  reCheckItemcodes citext DEFAULT '',
  PRI int DEFAULT 0
);

CREATE INDEX IX_TJReCheckItemRecords_Codes ON TJReCheckItemRecords (reCheckItemcodes);

-- Items that count for the appraisal.
CREATE TABLE TJSummaryItemSet (
  ItemCode citext NOT NULL CONSTRAINT PK_TJSummaryItemSet PRIMARY KEY,
  IsAppraise smallint DEFAULT 0
);

-- Items that a hazard requires for an examination category.
CREATE TABLE TJHazardCheckItem (
  HazardName citext NOT NULL,
  CareerName citext NOT NULL,
  ItemCode citext NOT NULL,
  CONSTRAINT PK_TJHazardCheckItem PRIMARY KEY (HazardName, CareerName, ItemCode)
);

-- Contracts with employers; ID is assigned by the database.
CREATE TABLE TJContract (
  ID int GENERATED BY DEFAULT AS IDENTITY NOT NULL CONSTRAINT PK_TJContract PRIMARY KEY,
  Code citext NOT NULL DEFAULT '',
  RegDate timestamp,
  WriteDate timestamp,
  UnitName citext DEFAULT ''
);

CREATE INDEX IX_TJContract_Code ON TJContract (Code);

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

-- The results as the per-examination lists read them: the table's own columns only,
-- so the joined reads select each catalogue and examinee column once.
CREATE VIEW TJCheckResultsBaseView AS
SELECT BarID, ChkDoc, ChkDt, ChkFlag, ItemCode, Memo, ResultValue, TestID, ResultFlag,
       ChkSec, IsInstrument, SampleFlag, IsAddItem, Rm, Rebate, chuliyijian, tijianjielun,
       Propose, HazardNames, ItemMustCheck, IsAppraise, Units
FROM TJCheckResults;

-- The items (combined items, check sets) that a hazard requires for a category,
-- with their catalogue name and type; codes missing from the catalogue drop out.
CREATE VIEW TJHazardView AS
SELECT h.HazardName, h.CareerName, h.ItemCode, i.ItemName, i.ItemType
FROM TJHazardCheckItem h
INNER JOIN TJItem i ON i.ItemCode = h.ItemCode;

-- exec p_SendToBInterface BarID, ItemCode, TestID: queue a new result for the
-- ultrasound workstation. The library passes all three values as strings.
CREATE FUNCTION p_SendToBInterface(p_BarID text, p_ItemCode text, p_TestID text)
RETURNS void LANGUAGE sql AS
'INSERT INTO TJBInterface (BarID, ItemCode, TestID, SendTime)
 VALUES (p_BarID, p_ItemCode, CAST(p_TestID AS int), localtimestamp(0))';

-- Schema version, for later migrations.
CREATE TABLE KorvaSchema (
  Version int NOT NULL
);

INSERT INTO KorvaSchema (Version) VALUES (1);

-- ---------------------------------------------------------------------------
-- The workstation host's own tables: users, system parameters, saved query
-- conditions and numbering rules with their counters.

-- FunctionCodes is a code list: each granted code followed by ';'.
-- Reference limits as stored with each visit's result, for the comparison of visits.
CREATE TABLE TJCheckResultLimits (
  BarID citext NOT NULL,
  ItemCode citext NOT NULL,
  TestID int NOT NULL DEFAULT 0,
  LowerLimit citext DEFAULT '',
  UpLimit citext DEFAULT '',
  CONSTRAINT PK_TJCheckResultLimits PRIMARY KEY (BarID, ItemCode, TestID)
);

-- Days allowed for a re-check, per hazard; the smallest of an examinee's hazards applies.
CREATE TABLE TJReCheckDeadline (
  HazardName citext NOT NULL CONSTRAINT PK_TJReCheckDeadline PRIMARY KEY,
  Days int NOT NULL CHECK (Days > 0)
);

-- Every re-check notice printed, and its delivery when entered.
CREATE TABLE TJReCheckNotice (
  ID int GENERATED BY DEFAULT AS IDENTITY NOT NULL CONSTRAINT PK_TJReCheckNotice PRIMARY KEY,
  FirstBarID citext NOT NULL,
  Copy citext NOT NULL DEFAULT '',
  Recipient citext NOT NULL DEFAULT '',
  Deadline timestamp,
  PrintedAt timestamp NOT NULL,
  PrintedBy citext NOT NULL DEFAULT '',
  DeliveredAt timestamp,
  DeliveredHow citext NOT NULL DEFAULT ''
);
CREATE INDEX IX_TJReCheckNotice_FirstBarID ON TJReCheckNotice (FirstBarID);

-- First visits whose re-check will not happen, with the reason.
CREATE TABLE TJReCheckWaiver (
  FirstBarID citext NOT NULL CONSTRAINT PK_TJReCheckWaiver PRIMARY KEY,
  Reason citext NOT NULL DEFAULT '',
  Note citext NOT NULL DEFAULT '',
  RecordedAt timestamp NOT NULL,
  RecordedBy citext NOT NULL DEFAULT ''
);

CREATE TABLE HostUsers (
  UserName citext NOT NULL PRIMARY KEY,
  AccountValue citext NULL,
  FunctionCodes citext NOT NULL DEFAULT '',
  -- A salted PBKDF2-SHA256 hash of the password and its salt (host/HostPassword.h);
  -- a user without them cannot log in at the workstation. Compared exactly.
  PasswordHash varchar(200) NULL,
  PasswordSalt varchar(64) NULL
);

CREATE TABLE HostSysParams (
  ParamOrder int NOT NULL PRIMARY KEY,
  ParamName citext NOT NULL,
  ParamValue citext NOT NULL DEFAULT ''
);

-- Empty: no result is handed to an interface procedure until a site sets it.
INSERT INTO HostSysParams (ParamOrder, ParamName, ParamValue) VALUES (1, 'BInterfaceDataBase', '');

CREATE TABLE HostQueries (
  UserName citext NOT NULL,
  QuerySource citext NOT NULL,
  QueryName citext NOT NULL,
  QuerySQL citext NOT NULL DEFAULT '',
  DispOrder int NOT NULL DEFAULT 0,
  PRIMARY KEY (UserName, QuerySource, QueryName)
);

CREATE TABLE HostNumberRules (
  RuleNo int NOT NULL PRIMARY KEY,
  RuleName citext NOT NULL DEFAULT ''
);

-- FieldKind 1 fixed text (FieldFormat), 2 date (FieldFormat such as yyMMdd),
-- 4 sequence; MaskPositions lists the positions, each followed by ';', whose text
-- a sequence field's mask keeps.
CREATE TABLE HostNumberFields (
  RuleNo int NOT NULL,
  Position int NOT NULL,
  CalcOrder int NOT NULL DEFAULT 0,
  FieldLength int NOT NULL DEFAULT 0,
  FieldKind int NOT NULL DEFAULT 1,
  FieldFormat citext NOT NULL DEFAULT '',
  MaskPositions citext NOT NULL DEFAULT '',
  PRIMARY KEY (RuleNo, Position)
);

-- CounterValue: the last sequence value drawn under the mask.
CREATE TABLE HostSeqCounters (
  CounterMask citext NOT NULL PRIMARY KEY,
  CounterValue int NOT NULL DEFAULT 0
);

-- Rule 15, the bar codes of visits: yyMMdd and a 4-digit sequence counted per day.
INSERT INTO HostNumberRules (RuleNo, RuleName) VALUES (15, 'BarID');
INSERT INTO HostNumberFields (RuleNo, Position, CalcOrder, FieldLength, FieldKind, FieldFormat,
                              MaskPositions)
VALUES (15, 1, 1, 6, 2, 'yyMMdd', ''), (15, 2, 2, 4, 4, '', '1;');

-- Query conditions the staff type or save run as this role (SET LOCAL ROLE in a
-- transaction the engine rolls back): it reads the examination tables and views and
-- nothing else, so a condition cannot reach the host's users, passwords or settings.
-- Roles belong to the server, not the database: one made by another database's
-- script is reused. The owner running this script must be allowed to take the role.
DO $$
DECLARE r record;
BEGIN
  BEGIN
    CREATE ROLE korva_condition NOLOGIN;
  EXCEPTION WHEN duplicate_object OR unique_violation THEN
    NULL;  -- made by another database's script, perhaps at the same moment
  END;
  IF NOT pg_has_role(current_user, 'korva_condition', 'MEMBER') THEN
    EXECUTE format('GRANT korva_condition TO %I', current_user);
  END IF;
  FOR r IN SELECT c.relname FROM pg_class c
           WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r', 'v')
             AND lower(c.relname) LIKE 'tj%' LOOP
    EXECUTE format('GRANT SELECT ON %I TO korva_condition', r.relname);
  END LOOP;
END $$;
