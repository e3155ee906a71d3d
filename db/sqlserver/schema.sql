-- The laboratory on SQL Server (2017 or later): the databases LABORATORY
-- (the laboratory) and patient_data (the patient database), tables in dbo.
-- Run with sqlcmd (GO separates the batches):
--   sqlcmd -S SERVER -E -b -i schema.sql -i procedures.sql [-i demo.sql]
--
-- Texts are nvarchar, calendar dates "date", date-times "datetime2(0)"
-- holding the server's local time, whole seconds.
--
-- No foreign keys point from the tables the result entry writes (logbook,
-- saved results, verifications, analyser marks) to the request header: those
-- rows are the laboratory's record of what was done and must not make a save
-- fail because a header row was archived or is kept elsewhere.
--
-- Re-running this file adds what is missing and changes nothing else.

IF DB_ID(N'LABORATORY') IS NULL
    CREATE DATABASE LABORATORY;
GO
IF DB_ID(N'patient_data') IS NULL
    CREATE DATABASE patient_data;
GO

------------------------------------------------------------------------
-- Patient database
------------------------------------------------------------------------
USE patient_data;
GO

-- The hospital's report header; the component reads the first row.
IF OBJECT_ID(N'dbo.tbHospitalInfo', N'U') IS NULL
CREATE TABLE dbo.tbHospitalInfo (
    HospitalID int NOT NULL PRIMARY KEY,
    Title nvarchar(255) NULL,
    Company nvarchar(255) NULL,
    address1 nvarchar(255) NULL,
    address2 nvarchar(255) NULL,
    TelNo nvarchar(100) NULL,
    FaxNo nvarchar(100) NULL,
    Email nvarchar(255) NULL,
    FaxPath nvarchar(1000) NULL
);
GO

IF OBJECT_ID(N'dbo.tbPatient', N'U') IS NULL
CREATE TABLE dbo.tbPatient (
    HospNum nvarchar(50) NOT NULL PRIMARY KEY,
    IDNum nvarchar(50) NULL,
    LastName nvarchar(100) NOT NULL,
    FirstName nvarchar(100) NOT NULL DEFAULT N'',
    MiddleName nvarchar(100) NOT NULL DEFAULT N'',
    Sex nvarchar(10) NULL,
    BirthDate date NULL,
    CivilStatus nvarchar(50) NULL,
    BloodType nvarchar(10) NULL,
    Address nvarchar(500) NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixPatientIDNum' AND object_id = OBJECT_ID(N'dbo.tbPatient'))
    CREATE INDEX ixPatientIDNum ON dbo.tbPatient(IDNum);
GO

------------------------------------------------------------------------
-- Laboratory catalogues
------------------------------------------------------------------------
USE LABORATORY;
GO

IF OBJECT_ID(N'dbo.tbLabSection', N'U') IS NULL
CREATE TABLE dbo.tbLabSection (
    SectionID nvarchar(50) NOT NULL PRIMARY KEY,
    LabSection nvarchar(255) NOT NULL
);
GO

-- Doctors, pathologists, readers, residents and technologists.
IF OBJECT_ID(N'dbo.tbLabPersonnel', N'U') IS NULL
CREATE TABLE dbo.tbLabPersonnel (
    PersonnelID nvarchar(50) NOT NULL PRIMARY KEY,
    Name nvarchar(255) NOT NULL,
    Position nvarchar(100) NULL
);
GO

IF OBJECT_ID(N'dbo.tbLabSpecimen', N'U') IS NULL
CREATE TABLE dbo.tbLabSpecimen (
    SpecimenId nvarchar(50) NOT NULL PRIMARY KEY,
    Specimen nvarchar(255) NOT NULL
);
GO

-- One exam item. ExamId is the item identifier the analysers send with
-- their results; CutOffValue is what a cut-off form prints beside the
-- patient's value.
IF OBJECT_ID(N'dbo.tbLabExam', N'U') IS NULL
CREATE TABLE dbo.tbLabExam (
    ExamId nvarchar(50) NOT NULL PRIMARY KEY,
    ExamName nvarchar(255) NOT NULL,
    SectionID nvarchar(50) NULL REFERENCES dbo.tbLabSection(SectionID),
    Unit nvarchar(50) NULL,
    CutOffValue nvarchar(50) NULL,
    NormalValue nvarchar(255) NULL,
    SortOrder int NOT NULL DEFAULT 0
);
GO

IF OBJECT_ID(N'dbo.tbLabInstrument', N'U') IS NULL
CREATE TABLE dbo.tbLabInstrument (
    InstrumentID nvarchar(50) NOT NULL PRIMARY KEY,
    InstrumentName nvarchar(255) NOT NULL,
    Kind nvarchar(50) NULL      -- HEMATOLOGY, IMMUNOASSAY, ...
);
GO

------------------------------------------------------------------------
-- Requests
------------------------------------------------------------------------

-- The laboratory request header. RefNum is the reference of the order the
-- request belongs to; the requests of one order share it, and the
-- analysers' worklists and downloads carry it.
-- FormType and ValueType choose how results are saved and reported:
-- "5" cut-off form, "D" short form with remark, "P" profile whose
-- ValueType ("5" or "D") decides.
IF OBJECT_ID(N'dbo.tbLabRequest', N'U') IS NULL
CREATE TABLE dbo.tbLabRequest (
    RequestNum nvarchar(50) NOT NULL PRIMARY KEY,
    RefNum nvarchar(50) NULL,
    HospNum nvarchar(50) NULL,          -- patient_data.dbo.tbPatient
    RequestDate datetime2(0) NOT NULL,
    RoomId nvarchar(50) NULL,
    Class nvarchar(50) NULL,
    Ward nvarchar(100) NULL,
    DoctorID nvarchar(50) NULL,
    Rush nvarchar(10) NOT NULL DEFAULT N'N',
    Transplant nvarchar(10) NOT NULL DEFAULT N'N',
    Dialysis nvarchar(10) NOT NULL DEFAULT N'N',
    OrNum nvarchar(50) NULL,
    ExamName nvarchar(255) NULL,        -- the request as ordered ("HEPATITIS PROFILE")
    SectionID nvarchar(50) NULL REFERENCES dbo.tbLabSection(SectionID),
    code nvarchar(50) NULL,             -- charge code of the order
    FormType nvarchar(10) NOT NULL,
    ValueType nvarchar(10) NOT NULL,
    PathologistID nvarchar(50) NULL,
    SpecimenId nvarchar(50) NULL,
    ReaderID nvarchar(50) NULL,
    PhysicianID nvarchar(50) NULL,
    SupExamID nvarchar(50) NULL,        -- the profile exam the request belongs to
    ResidentId nvarchar(50) NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabRequestRefNum' AND object_id = OBJECT_ID(N'dbo.tbLabRequest'))
    CREATE INDEX ixLabRequestRefNum ON dbo.tbLabRequest(RefNum);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabRequestHospNum' AND object_id = OBJECT_ID(N'dbo.tbLabRequest'))
    CREATE INDEX ixLabRequestHospNum ON dbo.tbLabRequest(HospNum);
GO

-- The exams requested, in the order the form lists them.
IF OBJECT_ID(N'dbo.tbLabRequestExam', N'U') IS NULL
CREATE TABLE dbo.tbLabRequestExam (
    RequestNum nvarchar(50) NOT NULL REFERENCES dbo.tbLabRequest(RequestNum),
    ExamId nvarchar(50) NOT NULL REFERENCES dbo.tbLabExam(ExamId),
    SortOrder int NOT NULL DEFAULT 0,
    PRIMARY KEY (RequestNum, ExamId)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabRequestExamExam' AND object_id = OBJECT_ID(N'dbo.tbLabRequestExam'))
    CREATE INDEX ixLabRequestExamExam ON dbo.tbLabRequestExam(ExamId);
GO

-- The request's master record: delivery marks. A mark counts when it reads
-- "Y" (blanks around it allowed).
IF OBJECT_ID(N'dbo.tbLabMaster', N'U') IS NULL
CREATE TABLE dbo.tbLabMaster (
    RequestNum nvarchar(50) NOT NULL PRIMARY KEY,
    FaxResult nvarchar(10) NULL,
    EmailResult nvarchar(10) NULL,
    EmailAddress nvarchar(255) NULL,
    FaxNumber nvarchar(100) NULL
);
GO

------------------------------------------------------------------------
-- Result entry
------------------------------------------------------------------------

-- One row per request taken into the laboratory logbook.
IF OBJECT_ID(N'dbo.tbLabLogbook', N'U') IS NULL
CREATE TABLE dbo.tbLabLogbook (
    LogbookID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    RequestNum nvarchar(50) NOT NULL,
    Remarks nvarchar(max) NOT NULL DEFAULT N'',
    EmployeeCode nvarchar(50) NULL,
    DateSubmitted datetime2(0) NULL,
    LRALogged datetime2(0) NULL,
    AccessionNum nvarchar(255) NULL,
    DateLogged datetime2(0) NOT NULL DEFAULT CONVERT(datetime2(0), CONVERT(char(19), SYSDATETIME(), 120), 120)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabLogbookRequestNum' AND object_id = OBJECT_ID(N'dbo.tbLabLogbook'))
    CREATE INDEX ixLabLogbookRequestNum ON dbo.tbLabLogbook(RequestNum);
GO

-- The saved results of cut-off forms, one row per row of the entry grid.
-- The key is the request and the grid's row number: the cut-off view lists
-- the rows back in that order, and saving the same grid again replaces
-- them row for row even when an item appears on two rows.
IF OBJECT_ID(N'dbo.tbLabResultCutOff', N'U') IS NULL
CREATE TABLE dbo.tbLabResultCutOff (
    RequestNum nvarchar(50) NOT NULL,
    RowNumber int NOT NULL,
    ItemID nvarchar(50) NOT NULL,
    FormType nvarchar(10) NULL,
    ExamName nvarchar(255) NULL,
    PatientValue nvarchar(255) NULL,
    CutOffValue nvarchar(255) NULL,
    result nvarchar(255) NULL,
    Remarks nvarchar(max) NULL,
    AccessionNum nvarchar(255) NULL,
    DateSubmitted datetime2(0) NULL,
    LRALogged datetime2(0) NULL,
    DateSaved datetime2(0) NOT NULL DEFAULT CONVERT(datetime2(0), CONVERT(char(19), SYSDATETIME(), 120), 120),
    PRIMARY KEY (RequestNum, RowNumber)
);
GO

-- Values typed by hand on a short form, whose save keeps no result rows of
-- its own (its values are otherwise the analyser's): one row per request and
-- item, replaced by the next typed save of the request. DateSaved orders a
-- typed save against a later save that marks an analyser sample as used
-- (Lab_Report_ShortForm prints whichever came last).
IF OBJECT_ID(N'dbo.tbLabResultShortForm', N'U') IS NULL
CREATE TABLE dbo.tbLabResultShortForm (
    RequestNum nvarchar(50) NOT NULL,
    ItemID nvarchar(50) NOT NULL,
    RowNumber int NULL,
    ExamName nvarchar(255) NULL,
    PatientValue nvarchar(255) NULL,
    EmployeeCode nvarchar(50) NULL,
    DateSaved datetime2(0) NOT NULL DEFAULT CONVERT(datetime2(0), CONVERT(char(19), SYSDATETIME(), 120), 120),
    PRIMARY KEY (RequestNum, ItemID)
);
GO

-- Every verification of a request's results; the request counts as
-- verified once it has one.
IF OBJECT_ID(N'dbo.tbLabResultVerification', N'U') IS NULL
CREATE TABLE dbo.tbLabResultVerification (
    VerificationID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    RequestNum nvarchar(50) NOT NULL,
    EmployeeCode nvarchar(50) NULL,
    SupervisorId nvarchar(50) NULL,
    DateVerified datetime2(0) NOT NULL DEFAULT CONVERT(datetime2(0), CONVERT(char(19), SYSDATETIME(), 120), 120)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabResultVerificationRequestNum'
                                          AND object_id = OBJECT_ID(N'dbo.tbLabResultVerification'))
    CREATE INDEX ixLabResultVerificationRequestNum ON dbo.tbLabResultVerification(RequestNum);
GO

------------------------------------------------------------------------
-- Analyser interface
------------------------------------------------------------------------

-- Orders sent to an analyser: which sample number carries which order.
IF OBJECT_ID(N'dbo.tbLabInstrumentHemaWorkList', N'U') IS NULL
CREATE TABLE dbo.tbLabInstrumentHemaWorkList (
    WorkListID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    InstrumentID nvarchar(50) NOT NULL,
    refnum nvarchar(50) NULL,
    SampleNumber nvarchar(50) NOT NULL,
    orderdate date NOT NULL,
    PatientName nvarchar(255) NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabHemaWorkListRefnum'
                                          AND object_id = OBJECT_ID(N'dbo.tbLabInstrumentHemaWorkList'))
    CREATE INDEX ixLabHemaWorkListRefnum ON dbo.tbLabInstrumentHemaWorkList(refnum);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabHemaWorkListSample'
                                          AND object_id = OBJECT_ID(N'dbo.tbLabInstrumentHemaWorkList'))
    CREATE INDEX ixLabHemaWorkListSample ON dbo.tbLabInstrumentHemaWorkList(SampleNumber, orderdate);
GO

-- Hematology results as the analyser downloaded them, one row per sample
-- run. RequestNum, EmployeeCode, Status and DateUsed record the request
-- whose save used the sample.
IF OBJECT_ID(N'dbo.tbLabInstrumentDLHemaResult', N'U') IS NULL
CREATE TABLE dbo.tbLabInstrumentDLHemaResult (
    DLHemaResultID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    InstrumentID nvarchar(50) NOT NULL,
    refnum nvarchar(50) NULL,
    SampleNum nvarchar(50) NOT NULL,
    Resultdate datetime2(0) NOT NULL,
    PatientName nvarchar(255) NULL,
    WBC nvarchar(50) NULL,
    RBC nvarchar(50) NULL,
    HGB nvarchar(50) NULL,
    HCT nvarchar(50) NULL,
    PLT nvarchar(50) NULL,
    RequestNum nvarchar(50) NULL,
    EmployeeCode nvarchar(50) NULL,
    Status nvarchar(10) NULL,
    DateUsed datetime2(0) NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabDLHemaRefnum'
                                          AND object_id = OBJECT_ID(N'dbo.tbLabInstrumentDLHemaResult'))
    CREATE INDEX ixLabDLHemaRefnum ON dbo.tbLabInstrumentDLHemaResult(refnum);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabDLHemaSample'
                                          AND object_id = OBJECT_ID(N'dbo.tbLabInstrumentDLHemaResult'))
    CREATE INDEX ixLabDLHemaSample ON dbo.tbLabInstrumentDLHemaResult(SampleNum, Resultdate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabDLHemaResultdate'
                                          AND object_id = OBJECT_ID(N'dbo.tbLabInstrumentDLHemaResult'))
    CREATE INDEX ixLabDLHemaResultdate ON dbo.tbLabInstrumentDLHemaResult(Resultdate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabDLHemaRequestNum'
                                          AND object_id = OBJECT_ID(N'dbo.tbLabInstrumentDLHemaResult'))
    CREATE INDEX ixLabDLHemaRequestNum ON dbo.tbLabInstrumentDLHemaResult(RequestNum);
GO

-- Immunoassay results as the analyser downloaded them, one row per exam
-- item of a sample run. ItemID is kept exactly as the analyser sent it,
-- blanks included.
IF OBJECT_ID(N'dbo.tbLabInstrumentDLResult', N'U') IS NULL
CREATE TABLE dbo.tbLabInstrumentDLResult (
    DLResultID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    InstrumentID nvarchar(50) NOT NULL,
    SampleNum nvarchar(50) NOT NULL,
    ResultDate datetime2(0) NOT NULL,
    PatientName nvarchar(255) NULL,
    RefNum nvarchar(50) NULL,
    ItemID nvarchar(50) NOT NULL,
    TestName nvarchar(255) NULL,        -- the assay as the analyser names it
    result nvarchar(255) NULL,
    Unit nvarchar(50) NULL,
    Flag nvarchar(50) NULL,
    ReferenceRange nvarchar(255) NULL,
    CutOffValue nvarchar(50) NULL,      -- the assay's own cut-off, when it sends one
    Dilution nvarchar(50) NULL,
    ReagentLot nvarchar(100) NULL,
    Operator nvarchar(50) NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabDLResultSample'
                                          AND object_id = OBJECT_ID(N'dbo.tbLabInstrumentDLResult'))
    CREATE INDEX ixLabDLResultSample ON dbo.tbLabInstrumentDLResult(SampleNum, ResultDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabDLResultResultDate'
                                          AND object_id = OBJECT_ID(N'dbo.tbLabInstrumentDLResult'))
    CREATE INDEX ixLabDLResultResultDate ON dbo.tbLabInstrumentDLResult(ResultDate);
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabDLResultRefNum'
                                          AND object_id = OBJECT_ID(N'dbo.tbLabInstrumentDLResult'))
    CREATE INDEX ixLabDLResultRefNum ON dbo.tbLabInstrumentDLResult(RefNum);
GO

------------------------------------------------------------------------
-- Laboratory settings, four-eyes rule and change trail
------------------------------------------------------------------------

-- Settings of the laboratory as a whole, one row each, the same for every
-- workstation. A setting counts as on when its value reads "Y" (blanks
-- around it allowed); a missing row is off.
--   FourEyesRule: "Y" refuses a verification by an employee who saved the
--   request's results: the one of its logbook entry, or of a result-entry
--   save that changed its rows. (A save that changed nothing, as the
--   verifier's own "View Result" does, makes nobody a saver.)
IF OBJECT_ID(N'dbo.tbLabSetting', N'U') IS NULL
CREATE TABLE dbo.tbLabSetting (
    SettingName nvarchar(100) NOT NULL PRIMARY KEY,
    SettingValue nvarchar(255) NULL,
    Description nvarchar(1000) NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM dbo.tbLabSetting WHERE SettingName = N'FourEyesRule')
    INSERT INTO dbo.tbLabSetting (SettingName, SettingValue, Description)
    VALUES (N'FourEyesRule', N'N', N'Y: the employee who saved a request''s results may not also verify them');
GO

-- Verifications the four-eyes rule refused, as the workstation recorded them.
IF OBJECT_ID(N'dbo.tbLabVerificationRefusal', N'U') IS NULL
CREATE TABLE dbo.tbLabVerificationRefusal (
    RefusalID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    RequestNum nvarchar(50) NOT NULL,
    EmployeeCode nvarchar(50) NULL,
    SupervisorId nvarchar(50) NULL,
    SavedBy nvarchar(50) NULL,
    DateRefused datetime2(0) NOT NULL DEFAULT CONVERT(datetime2(0), CONVERT(char(19), SYSDATETIME(), 120), 120)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabVerificationRefusalRequestNum'
                                          AND object_id = OBJECT_ID(N'dbo.tbLabVerificationRefusal'))
    CREATE INDEX ixLabVerificationRefusalRequestNum ON dbo.tbLabVerificationRefusal(RequestNum);
GO

-- Every change to a saved result row, written by the trigger below whoever
-- made it. EmployeeCode is the employee of the result entry's save that made
-- the change (its hematology step writes it on); a change made by another
-- program has none, DatabaseUser names its login. WasVerified: the request
-- stood verified when the row changed, so the change cleared the
-- verification: the request is amended. Reason: why the employee amended
-- verified results, as the save's mark carried it (Lab_SetAmendmentReason);
-- empty for any other change.
IF OBJECT_ID(N'dbo.tbLabResultChange', N'U') IS NULL
CREATE TABLE dbo.tbLabResultChange (
    ChangeID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    RequestNum nvarchar(50) NOT NULL,
    RowNumber int NOT NULL,
    ChangeKind nvarchar(10) NOT NULL,   -- CHANGED or REMOVED
    OldItemID nvarchar(50) NULL,
    NewItemID nvarchar(50) NULL,
    ExamName nvarchar(255) NULL,
    OldValue nvarchar(4000) NULL,
    NewValue nvarchar(4000) NULL,
    OldResult nvarchar(4000) NULL,
    NewResult nvarchar(4000) NULL,
    OldCutOff nvarchar(4000) NULL,
    NewCutOff nvarchar(4000) NULL,
    OldRemarks nvarchar(max) NULL,
    NewRemarks nvarchar(max) NULL,
    EmployeeCode nvarchar(50) NULL,
    DatabaseUser nvarchar(128) NULL,
    InSave int NOT NULL DEFAULT 0,
    WasVerified int NOT NULL DEFAULT 0,
    DateChanged datetime2(0) NOT NULL DEFAULT CONVERT(datetime2(0), CONVERT(char(19), SYSDATETIME(), 120), 120),
    Reason nvarchar(4000) NULL
);
GO
-- A laboratory made before the reasons gets the column when the schema runs again.
IF COL_LENGTH(N'dbo.tbLabResultChange', N'Reason') IS NULL
    ALTER TABLE dbo.tbLabResultChange ADD Reason nvarchar(4000) NULL;
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabResultChangeRequestNum'
                                          AND object_id = OBJECT_ID(N'dbo.tbLabResultChange'))
    CREATE INDEX ixLabResultChangeRequestNum ON dbo.tbLabResultChange(RequestNum, RowNumber);
GO

-- Requests whose cut-off save is under way in a session of the result entry
-- (SessionKey: the session's @@SPID): the save sets the mark, its hematology
-- step writes the employee onto the changes made under it and clears the
-- mark, in the same transaction. A save that amends verified results puts
-- its reason on the mark first (Lab_SetAmendmentReason), and the change
-- trigger copies it.
IF OBJECT_ID(N'dbo.tbLabResultSaveMark', N'U') IS NULL
CREATE TABLE dbo.tbLabResultSaveMark (
    RequestNum nvarchar(50) NOT NULL,
    SessionKey int NOT NULL,
    Reason nvarchar(4000) NULL,
    PRIMARY KEY (RequestNum, SessionKey)
);
GO
IF COL_LENGTH(N'dbo.tbLabResultSaveMark', N'Reason') IS NULL
    ALTER TABLE dbo.tbLabResultSaveMark ADD Reason nvarchar(4000) NULL;
GO

CREATE OR ALTER TRIGGER dbo.trLabResultCutOffChanged
ON dbo.tbLabResultCutOff
AFTER UPDATE, DELETE
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @now datetime2(0) = CONVERT(datetime2(0), CONVERT(char(19), SYSDATETIME(), 120), 120);
    DECLARE @changes TABLE (RequestNum nvarchar(50) NOT NULL);
    -- A row is matched to its new form by its key; a row without one was removed.
    INSERT INTO dbo.tbLabResultChange (RequestNum, RowNumber, ChangeKind, OldItemID, NewItemID, ExamName,
                                       OldValue, NewValue, OldResult, NewResult, OldCutOff, NewCutOff,
                                       OldRemarks, NewRemarks, DatabaseUser, InSave, WasVerified, DateChanged,
                                       Reason)
    OUTPUT inserted.RequestNum INTO @changes
    SELECT d.RequestNum, d.RowNumber, CASE WHEN i.RequestNum IS NULL THEN N'REMOVED' ELSE N'CHANGED' END,
           d.ItemID, i.ItemID, COALESCE(i.ExamName, d.ExamName),
           d.PatientValue, i.PatientValue, d.result, i.result, d.CutOffValue, i.CutOffValue,
           d.Remarks, i.Remarks, ORIGINAL_LOGIN(),
           CASE WHEN EXISTS (SELECT 1 FROM dbo.tbLabResultSaveMark m
                              WHERE m.RequestNum = d.RequestNum AND m.SessionKey = @@SPID) THEN 1 ELSE 0 END,
           CASE WHEN EXISTS (SELECT 1 FROM dbo.tbLabResultVerification v WHERE v.RequestNum = d.RequestNum)
                THEN 1 ELSE 0 END,
           @now,
           (SELECT m.Reason FROM dbo.tbLabResultSaveMark m WHERE m.RequestNum = d.RequestNum AND m.SessionKey = @@SPID)
      FROM deleted d
      LEFT JOIN inserted i ON i.RequestNum = d.RequestNum AND i.RowNumber = d.RowNumber
     WHERE i.RequestNum IS NULL
        OR EXISTS (SELECT d.PatientValue, d.result, d.CutOffValue, d.Remarks, d.ItemID
                   EXCEPT SELECT i.PatientValue, i.result, i.CutOffValue, i.Remarks, i.ItemID);
    DELETE FROM dbo.tbLabResultVerification WHERE RequestNum IN (SELECT RequestNum FROM @changes);
END;
GO

-- The four-eyes rule, kept by the laboratory: with the setting on, no
-- verification by an employee who saved the request's results is stored,
-- whichever program asks, LAB_Save_VerifyResults or a plain insert.
CREATE OR ALTER TRIGGER dbo.trLabResultVerificationFourEyes
ON dbo.tbLabResultVerification
AFTER INSERT
AS
BEGIN
    SET NOCOUNT ON;
    IF NOT EXISTS (SELECT 1 FROM dbo.tbLabSetting s
                    WHERE s.SettingName = N'FourEyesRule' AND LTRIM(RTRIM(s.SettingValue)) = N'Y')
        RETURN;
    DECLARE @request nvarchar(50), @saver nvarchar(200), @verifier nvarchar(200);
    SELECT TOP (1) @request = i.RequestNum,
                   @saver = savers.code + ISNULL(N' (' + p.Name + N')', N''),
                   @verifier = LTRIM(RTRIM(i.EmployeeCode)) + ISNULL(N' (' + p.Name + N')', N'')
      FROM inserted i
      JOIN (SELECT l.RequestNum, LTRIM(RTRIM(l.EmployeeCode)) AS code FROM dbo.tbLabLogbook l
            UNION ALL SELECT c.RequestNum, LTRIM(RTRIM(c.EmployeeCode)) FROM dbo.tbLabResultChange c) savers
        ON savers.RequestNum = i.RequestNum AND UPPER(savers.code) = UPPER(LTRIM(RTRIM(i.EmployeeCode)))
      LEFT JOIN dbo.tbLabPersonnel p ON UPPER(p.PersonnelID) = UPPER(savers.code)
     WHERE LTRIM(RTRIM(ISNULL(i.EmployeeCode, N''))) <> N'';
    IF @request IS NULL
        RETURN;
    DECLARE @message nvarchar(2048) = CONCAT(N'Four-eyes rule: the results of request ', @request,
                                             N' were saved by ', @saver, N'; ', @verifier,
                                             N' may not also verify them.');
    -- Inside a trigger the error ends the statement and its transaction.
    THROW 50001, @message, 1;
END;
GO

-- ---------------------------------------------------------------------------
-- Critical results and report deliveries
-- ---------------------------------------------------------------------------

-- The limits of an exam's values, one row per exam item: a value below
-- CriticalLow or above CriticalHigh is critical (a value on the limit is
-- not); an empty limit holds nothing on its side.
IF OBJECT_ID(N'dbo.tbLabExamLimit', N'U') IS NULL
CREATE TABLE dbo.tbLabExamLimit (
    ItemID nvarchar(50) NOT NULL PRIMARY KEY,
    CriticalLow decimal(18, 4) NULL,
    CriticalHigh decimal(18, 4) NULL,
    ReferenceLow decimal(18, 4) NULL,
    ReferenceHigh decimal(18, 4) NULL
);
GO

-- One row per critical value of a request; a row without DateRecorded is
-- open and keeps the request from being verified.
IF OBJECT_ID(N'dbo.tbLabCriticalCall', N'U') IS NULL
CREATE TABLE dbo.tbLabCriticalCall (
    CallID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    RequestNum nvarchar(50) NOT NULL,
    ItemID nvarchar(50) NOT NULL,
    ExamName nvarchar(200) NULL,
    PatientValue nvarchar(100) NOT NULL,
    CriticalLow nvarchar(50) NULL,
    CriticalHigh nvarchar(50) NULL,
    DateOpened datetime2(0) NOT NULL,
    OpenedBy nvarchar(50) NULL,
    CalledName nvarchar(200) NULL,
    CalledNumber nvarchar(100) NULL,
    DateCalled datetime2(0) NULL,
    Means nvarchar(50) NULL,
    ReadBack nvarchar(1) NULL,
    RecordedBy nvarchar(50) NULL,
    DateRecorded datetime2(0) NULL,
    CONSTRAINT uqLabCriticalCall UNIQUE (RequestNum, ItemID, PatientValue)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabCriticalCallOpen'
                                          AND object_id = OBJECT_ID(N'dbo.tbLabCriticalCall'))
    CREATE INDEX ixLabCriticalCallOpen ON dbo.tbLabCriticalCall(DateRecorded, DateOpened);
GO

-- Each delivery of a request's report to a recipient (fax export, e-mail
-- hand-off, print) with its outcome: DELIVERED, HANDED OVER or FAILED.
IF OBJECT_ID(N'dbo.tbLabReportDelivery', N'U') IS NULL
CREATE TABLE dbo.tbLabReportDelivery (
    DeliveryID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    RequestNum nvarchar(50) NOT NULL,
    Channel nvarchar(20) NOT NULL,
    Recipient nvarchar(400) NOT NULL,
    DateAttempted datetime2(0) NOT NULL,
    Outcome nvarchar(20) NOT NULL,
    Detail nvarchar(1000) NULL,
    EmployeeCode nvarchar(50) NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabReportDeliveryRequestNum'
                                          AND object_id = OBJECT_ID(N'dbo.tbLabReportDelivery'))
    CREATE INDEX ixLabReportDeliveryRequestNum ON dbo.tbLabReportDelivery(RequestNum);
GO

-- No verification while a critical value of the request that still stands
-- has not been told to anyone, whichever program asks.
CREATE OR ALTER TRIGGER dbo.trLabResultVerificationCriticalCall
ON dbo.tbLabResultVerification
AFTER INSERT
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @request nvarchar(50), @value nvarchar(400);
    SELECT TOP (1) @request = i.RequestNum, @value = COALESCE(k.ExamName, k.ItemID) + N' ' + k.PatientValue
      FROM inserted i
      JOIN dbo.tbLabCriticalCall k ON k.RequestNum = i.RequestNum AND k.DateRecorded IS NULL
      JOIN dbo.tbLabResultCutOff r
        ON r.RequestNum = k.RequestNum AND r.ItemID = k.ItemID AND r.PatientValue = k.PatientValue
     ORDER BY k.CallID;
    IF @request IS NULL
        RETURN;
    DECLARE @message nvarchar(2048) = CONCAT(N'Critical value not called: record whom you told of ', @value,
                                             N' of request ', @request, N' before it is verified.');
    -- Inside a trigger the error ends the statement and its transaction.
    THROW 50002, @message, 1;
END;
GO

------------------------------------------------------------------------
-- Autoverification: rules per exam and the decisions made by them
------------------------------------------------------------------------

-- The laboratory's rules that hold a result for a person, one row per rule
-- of one exam (db/README.md and db/sqlite/schema.sql say what each kind
-- holds): LIMIT (VALIDITY or CRITICAL), DELTA, FLAG, INDEX.
IF OBJECT_ID(N'dbo.tbLabAutoVerifyRule', N'U') IS NULL
CREATE TABLE dbo.tbLabAutoVerifyRule (
    RuleID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    ItemID nvarchar(50) NOT NULL,
    RuleKind nvarchar(20) NOT NULL,
    LimitKind nvarchar(20) NULL,
    LowLimit float NULL,
    HighLimit float NULL,
    DeltaDays int NULL,
    DeltaAbsolute float NULL,
    DeltaPercent float NULL,
    Flags nvarchar(255) NULL,
    SpecimenIndex nvarchar(20) NULL,
    Description nvarchar(1000) NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabAutoVerifyRuleItemID'
                                          AND object_id = OBJECT_ID(N'dbo.tbLabAutoVerifyRule'))
    CREATE INDEX ixLabAutoVerifyRuleItemID ON dbo.tbLabAutoVerifyRule(ItemID);
GO

-- Each decision the rules made on a result row: RELEASED or HELD (by RuleID,
-- Reason with the numbers); EmployeeCode asked for the release by rule.
IF OBJECT_ID(N'dbo.tbLabAutoVerifyDecision', N'U') IS NULL
CREATE TABLE dbo.tbLabAutoVerifyDecision (
    DecisionID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    RequestNum nvarchar(50) NOT NULL,
    RowNumber int NULL,
    ItemID nvarchar(50) NULL,
    ExamName nvarchar(255) NULL,
    PatientValue nvarchar(255) NULL,
    Decision nvarchar(20) NOT NULL,
    RuleID int NULL,
    Reason nvarchar(1000) NULL,
    EmployeeCode nvarchar(50) NULL,
    DateDecided datetime2(0) NOT NULL DEFAULT CONVERT(datetime2(0), CONVERT(char(19), SYSDATETIME(), 120), 120)
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabAutoVerifyDecisionRequestNum'
                                          AND object_id = OBJECT_ID(N'dbo.tbLabAutoVerifyDecision'))
    CREATE INDEX ixLabAutoVerifyDecisionRequestNum ON dbo.tbLabAutoVerifyDecision(RequestNum);
GO
IF NOT EXISTS (SELECT 1 FROM dbo.tbLabSetting WHERE SettingName = N'AutoVerify')
    INSERT INTO dbo.tbLabSetting (SettingName, SettingValue, Description)
    VALUES (N'AutoVerify', N'N', N'Y: results no autoverification rule holds may be released by rule');
GO

-- A release by rule, kept by the laboratory: only with AutoVerify on, and,
-- with the four-eyes rule on, never by an employee who saved the request's
-- results, whichever program records it.
CREATE OR ALTER TRIGGER dbo.trLabAutoVerifyDecisionReleased
ON dbo.tbLabAutoVerifyDecision
AFTER INSERT
AS
BEGIN
    SET NOCOUNT ON;
    IF NOT EXISTS (SELECT 1 FROM inserted WHERE Decision = N'RELEASED')
        RETURN;
    IF NOT EXISTS (SELECT 1 FROM dbo.tbLabSetting s
                    WHERE s.SettingName = N'AutoVerify' AND LTRIM(RTRIM(s.SettingValue)) = N'Y')
        THROW 50002, N'Autoverification is off in this laboratory: no result is released by rule.', 1;
    IF EXISTS (SELECT 1 FROM dbo.tbLabSetting s
                WHERE s.SettingName = N'FourEyesRule' AND LTRIM(RTRIM(s.SettingValue)) = N'Y')
       AND EXISTS (SELECT 1 FROM inserted i
                     JOIN (SELECT l.RequestNum, LTRIM(RTRIM(l.EmployeeCode)) AS code FROM dbo.tbLabLogbook l
                           UNION ALL SELECT c.RequestNum, LTRIM(RTRIM(c.EmployeeCode)) FROM dbo.tbLabResultChange c) savers
                       ON savers.RequestNum = i.RequestNum AND UPPER(savers.code) = UPPER(LTRIM(RTRIM(i.EmployeeCode)))
                    WHERE i.Decision = N'RELEASED' AND LTRIM(RTRIM(ISNULL(i.EmployeeCode, N''))) <> N'')
        THROW 50001, N'Four-eyes rule: the employee who saved the results of this request may not release them by rule.', 1;
END;
GO

-- ---------------------------------------------------------------------------
-- Reference intervals by sex and age
-- ---------------------------------------------------------------------------

-- An exam's reference interval for a sex ('M', 'F'; empty for both) and an
-- age band in whole years at the request date (AgeFromYears up to, not
-- including, AgeToYears; Null for an open end). A value on Low or High lies
-- inside the interval. Read by the REFERENCE limit rules.
IF OBJECT_ID(N'dbo.tbLabReferenceInterval', N'U') IS NULL
CREATE TABLE dbo.tbLabReferenceInterval (
    IntervalID int IDENTITY(1, 1) NOT NULL PRIMARY KEY,
    ItemID nvarchar(50) NOT NULL,
    Sex nvarchar(1) NOT NULL DEFAULT N'',
    AgeFromYears int NULL,
    AgeToYears int NULL,
    Low decimal(18, 4) NULL,
    High decimal(18, 4) NULL
);
GO
IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = N'ixLabReferenceIntervalItemID'
                                          AND object_id = OBJECT_ID(N'dbo.tbLabReferenceInterval'))
    CREATE INDEX ixLabReferenceIntervalItemID ON dbo.tbLabReferenceInterval(ItemID);
GO
