-- The embedded laboratory: LABORATORY.db is the main database, the patient
-- database patient_data.db is attached as "patient_data".
--
-- Dates are stored as ISO texts: "yyyy-MM-dd" for calendar dates and
-- "yyyy-MM-dd HH:mm:ss" (local time) for date-times, so that plain text
-- comparison orders them and SQLite's date functions read them.
--
-- No foreign keys point from the tables the result entry writes (logbook,
-- saved results, verifications) to the request header: those rows are the
-- laboratory's record of what was done and must not make a save fail
-- because a header row was archived or is kept elsewhere.

-- Procedures: SQLite has none, so each one is a list of statements run in
-- step order with the call's values bound as ?1..?N; the rows of the last
-- statement that returns rows are the procedure's result.
CREATE TABLE IF NOT EXISTS tessaly_procedure (
    name TEXT NOT NULL COLLATE NOCASE,
    step INTEGER NOT NULL,
    body TEXT NOT NULL,
    PRIMARY KEY (name, step)
);

------------------------------------------------------------------------
-- Patient database
------------------------------------------------------------------------

-- The hospital's report header; the component reads the first row.
CREATE TABLE IF NOT EXISTS patient_data.tbHospitalInfo (
    HospitalID INTEGER PRIMARY KEY,
    Title TEXT,
    Company TEXT,
    address1 TEXT,
    address2 TEXT,
    TelNo TEXT,
    FaxNo TEXT,
    Email TEXT,
    FaxPath TEXT
);

CREATE TABLE IF NOT EXISTS patient_data.tbPatient (
    HospNum TEXT PRIMARY KEY,
    IDNum TEXT,
    LastName TEXT NOT NULL,
    FirstName TEXT NOT NULL DEFAULT '',
    MiddleName TEXT NOT NULL DEFAULT '',
    Sex TEXT,
    BirthDate TEXT,             -- yyyy-MM-dd
    CivilStatus TEXT,
    BloodType TEXT,
    Address TEXT
);
CREATE INDEX IF NOT EXISTS patient_data.ixPatientIDNum ON tbPatient(IDNum);

------------------------------------------------------------------------
-- Laboratory catalogues
------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS tbLabSection (
    SectionID TEXT PRIMARY KEY,
    LabSection TEXT NOT NULL
);

-- Doctors, pathologists, readers, residents and technologists.
CREATE TABLE IF NOT EXISTS tbLabPersonnel (
    PersonnelID TEXT PRIMARY KEY,
    Name TEXT NOT NULL,
    Position TEXT
);

CREATE TABLE IF NOT EXISTS tbLabSpecimen (
    SpecimenId TEXT PRIMARY KEY,
    Specimen TEXT NOT NULL
);

-- One exam item. ExamId is the item identifier the analysers send with
-- their results; CutOffValue is what a cut-off form prints beside the
-- patient's value.
CREATE TABLE IF NOT EXISTS tbLabExam (
    ExamId TEXT PRIMARY KEY,
    ExamName TEXT NOT NULL,
    SectionID TEXT REFERENCES tbLabSection(SectionID),
    Unit TEXT,
    CutOffValue TEXT,
    NormalValue TEXT,
    SortOrder INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS tbLabInstrument (
    InstrumentID TEXT PRIMARY KEY,
    InstrumentName TEXT NOT NULL,
    Kind TEXT                   -- HEMATOLOGY, IMMUNOASSAY, ...
);

------------------------------------------------------------------------
-- Requests
------------------------------------------------------------------------

-- The laboratory request header. RefNum is the reference of the order the
-- request belongs to; the requests of one order share it, and the
-- analysers' worklists and downloads carry it.
-- FormType and ValueType choose how results are saved and reported:
-- "5" cut-off form, "D" short form with remark, "P" profile whose
-- ValueType ("5" or "D") decides.
CREATE TABLE IF NOT EXISTS tbLabRequest (
    RequestNum TEXT PRIMARY KEY,
    RefNum TEXT,
    HospNum TEXT,               -- patient_data.tbPatient
    RequestDate TEXT NOT NULL,  -- yyyy-MM-dd HH:mm:ss
    RoomId TEXT,
    Class TEXT,
    Ward TEXT,
    DoctorID TEXT,
    Rush TEXT NOT NULL DEFAULT 'N',
    Transplant TEXT NOT NULL DEFAULT 'N',
    Dialysis TEXT NOT NULL DEFAULT 'N',
    OrNum TEXT,
    ExamName TEXT,              -- the request as ordered ("HEPATITIS PROFILE")
    SectionID TEXT REFERENCES tbLabSection(SectionID),
    code TEXT,                  -- charge code of the order
    FormType TEXT NOT NULL,
    ValueType TEXT NOT NULL,
    PathologistID TEXT,
    SpecimenId TEXT,
    ReaderID TEXT,
    PhysicianID TEXT,
    SupExamID TEXT,             -- the profile exam the request belongs to
    ResidentId TEXT
);
CREATE INDEX IF NOT EXISTS ixLabRequestRefNum ON tbLabRequest(RefNum);
CREATE INDEX IF NOT EXISTS ixLabRequestHospNum ON tbLabRequest(HospNum);

-- The exams requested, in the order the form lists them.
CREATE TABLE IF NOT EXISTS tbLabRequestExam (
    RequestNum TEXT NOT NULL REFERENCES tbLabRequest(RequestNum),
    ExamId TEXT NOT NULL REFERENCES tbLabExam(ExamId),
    SortOrder INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (RequestNum, ExamId)
);
CREATE INDEX IF NOT EXISTS ixLabRequestExamExam ON tbLabRequestExam(ExamId);

-- The request's master record: delivery marks. A mark counts when it reads
-- "Y" (blanks around it allowed).
CREATE TABLE IF NOT EXISTS tbLabMaster (
    RequestNum TEXT PRIMARY KEY,
    FaxResult TEXT,
    EmailResult TEXT,
    EmailAddress TEXT,
    FaxNumber TEXT
);

------------------------------------------------------------------------
-- Result entry
------------------------------------------------------------------------

-- One row per request taken into the laboratory logbook.
CREATE TABLE IF NOT EXISTS tbLabLogbook (
    LogbookID INTEGER PRIMARY KEY,
    RequestNum TEXT NOT NULL,
    Remarks TEXT NOT NULL DEFAULT '',
    EmployeeCode TEXT,
    DateSubmitted TEXT,         -- yyyy-MM-dd HH:mm:ss
    LRALogged TEXT,             -- yyyy-MM-dd HH:mm:ss
    AccessionNum TEXT,
    DateLogged TEXT NOT NULL DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX IF NOT EXISTS ixLabLogbookRequestNum ON tbLabLogbook(RequestNum);

-- The saved results of cut-off forms, one row per row of the entry grid.
-- The key is the request and the grid's row number: the cut-off view lists
-- the rows back in that order, and saving the same grid again replaces
-- them row for row even when an item appears on two rows.
CREATE TABLE IF NOT EXISTS tbLabResultCutOff (
    RequestNum TEXT NOT NULL,
    RowNumber INTEGER NOT NULL,
    ItemID TEXT NOT NULL,
    FormType TEXT,
    ExamName TEXT,
    PatientValue TEXT,
    CutOffValue TEXT,
    result TEXT,
    Remarks TEXT,
    AccessionNum TEXT,
    DateSubmitted TEXT,
    LRALogged TEXT,
    DateSaved TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    PRIMARY KEY (RequestNum, RowNumber)
);

-- Values typed by hand on a short form, whose save keeps no result rows of
-- its own (its values are otherwise the analyser's): one row per request and
-- item, replaced by the next typed save of the request. DateSaved orders a
-- typed save against a later save that marks an analyser sample as used
-- (Lab_Report_ShortForm prints whichever came last).
CREATE TABLE IF NOT EXISTS tbLabResultShortForm (
    RequestNum TEXT NOT NULL,
    ItemID TEXT NOT NULL,
    RowNumber INTEGER,
    ExamName TEXT,
    PatientValue TEXT,
    EmployeeCode TEXT,
    DateSaved TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    PRIMARY KEY (RequestNum, ItemID)
);

-- Every verification of a request's results; the request counts as
-- verified once it has one.
CREATE TABLE IF NOT EXISTS tbLabResultVerification (
    VerificationID INTEGER PRIMARY KEY,
    RequestNum TEXT NOT NULL,
    EmployeeCode TEXT,
    SupervisorId TEXT,
    DateVerified TEXT NOT NULL DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX IF NOT EXISTS ixLabResultVerificationRequestNum ON tbLabResultVerification(RequestNum);

------------------------------------------------------------------------
-- Analyser interface
------------------------------------------------------------------------

-- Orders sent to an analyser: which sample number carries which order.
CREATE TABLE IF NOT EXISTS tbLabInstrumentHemaWorkList (
    WorkListID INTEGER PRIMARY KEY,
    InstrumentID TEXT NOT NULL,
    refnum TEXT,
    SampleNumber TEXT NOT NULL,
    orderdate TEXT NOT NULL,    -- yyyy-MM-dd
    PatientName TEXT
);
CREATE INDEX IF NOT EXISTS ixLabHemaWorkListRefnum ON tbLabInstrumentHemaWorkList(refnum);
CREATE INDEX IF NOT EXISTS ixLabHemaWorkListSample ON tbLabInstrumentHemaWorkList(SampleNumber, orderdate);

-- Hematology results as the analyser downloaded them, one row per sample
-- run. RequestNum, EmployeeCode, Status and DateUsed record the request
-- whose save used the sample.
CREATE TABLE IF NOT EXISTS tbLabInstrumentDLHemaResult (
    DLHemaResultID INTEGER PRIMARY KEY,
    InstrumentID TEXT NOT NULL,
    refnum TEXT,
    SampleNum TEXT NOT NULL,
    Resultdate TEXT NOT NULL,   -- yyyy-MM-dd HH:mm:ss
    PatientName TEXT,
    WBC TEXT,
    RBC TEXT,
    HGB TEXT,
    HCT TEXT,
    PLT TEXT,
    RequestNum TEXT,
    EmployeeCode TEXT,
    Status TEXT,
    DateUsed TEXT
);
CREATE INDEX IF NOT EXISTS ixLabDLHemaRefnum ON tbLabInstrumentDLHemaResult(refnum);
CREATE INDEX IF NOT EXISTS ixLabDLHemaSample ON tbLabInstrumentDLHemaResult(SampleNum, Resultdate);
CREATE INDEX IF NOT EXISTS ixLabDLHemaResultdate ON tbLabInstrumentDLHemaResult(Resultdate);
CREATE INDEX IF NOT EXISTS ixLabDLHemaRequestNum ON tbLabInstrumentDLHemaResult(RequestNum);

-- Immunoassay results as the analyser downloaded them, one row per exam
-- item of a sample run. ItemID is kept exactly as the analyser sent it,
-- blanks included.
CREATE TABLE IF NOT EXISTS tbLabInstrumentDLResult (
    DLResultID INTEGER PRIMARY KEY,
    InstrumentID TEXT NOT NULL,
    SampleNum TEXT NOT NULL,
    ResultDate TEXT NOT NULL,   -- yyyy-MM-dd HH:mm:ss
    PatientName TEXT,
    RefNum TEXT,
    ItemID TEXT NOT NULL,
    TestName TEXT,              -- the assay as the analyser names it
    result TEXT,
    Unit TEXT,
    Flag TEXT,
    ReferenceRange TEXT,
    CutOffValue TEXT,           -- the assay's own cut-off, when it sends one
    Dilution TEXT,
    ReagentLot TEXT,
    Operator TEXT
);
CREATE INDEX IF NOT EXISTS ixLabDLResultSample ON tbLabInstrumentDLResult(SampleNum, ResultDate);
CREATE INDEX IF NOT EXISTS ixLabDLResultResultDate ON tbLabInstrumentDLResult(ResultDate);
CREATE INDEX IF NOT EXISTS ixLabDLResultRefNum ON tbLabInstrumentDLResult(RefNum);

------------------------------------------------------------------------
-- Laboratory settings, four-eyes rule and change trail
------------------------------------------------------------------------

-- Settings of the laboratory as a whole, one row each, the same for every
-- workstation (a workstation's own settings stay in its settings store).
-- A setting counts as on when its value reads "Y" (blanks around it
-- allowed); a missing row is off.
--   FourEyesRule: "Y" refuses a verification by an employee who saved the
--   request's results: the one of its logbook entry, or of a result-entry
--   save that changed its rows. (A save that changed nothing, as the
--   verifier's own "View Result" does, makes nobody a saver.)
CREATE TABLE IF NOT EXISTS tbLabSetting (
    SettingName TEXT PRIMARY KEY COLLATE NOCASE,
    SettingValue TEXT,
    Description TEXT
);
INSERT OR IGNORE INTO tbLabSetting (SettingName, SettingValue, Description) VALUES
    ('FourEyesRule', 'N', 'Y: the employee who saved a request''s results may not also verify them');

-- Verifications the four-eyes rule refused, as the workstation recorded them.
CREATE TABLE IF NOT EXISTS tbLabVerificationRefusal (
    RefusalID INTEGER PRIMARY KEY,
    RequestNum TEXT NOT NULL,
    EmployeeCode TEXT,          -- who asked to verify
    SupervisorId TEXT,
    SavedBy TEXT,               -- the employee who saved the results
    DateRefused TEXT NOT NULL DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX IF NOT EXISTS ixLabVerificationRefusalRequestNum ON tbLabVerificationRefusal(RequestNum);

-- Every change to a saved result row, written by the triggers below whoever
-- made it. EmployeeCode is the employee of the result entry's save that made
-- the change (its hematology step writes it on); a change made by another
-- program has none. WasVerified: the request stood verified when the row
-- changed, so the change cleared the verification: the request is amended.
-- Reason: why the employee amended verified results, as the save's mark
-- carried it (Lab_SetAmendmentReason); empty for any other change.
CREATE TABLE IF NOT EXISTS tbLabResultChange (
    ChangeID INTEGER PRIMARY KEY,
    RequestNum TEXT NOT NULL,
    RowNumber INTEGER NOT NULL,
    ChangeKind TEXT NOT NULL,   -- CHANGED or REMOVED
    OldItemID TEXT,
    NewItemID TEXT,
    ExamName TEXT,
    OldValue TEXT,
    NewValue TEXT,
    OldResult TEXT,
    NewResult TEXT,
    OldCutOff TEXT,
    NewCutOff TEXT,
    OldRemarks TEXT,
    NewRemarks TEXT,
    EmployeeCode TEXT,
    DatabaseUser TEXT,          -- the database login, where the engine has one
    InSave INTEGER NOT NULL DEFAULT 0,
    WasVerified INTEGER NOT NULL DEFAULT 0,
    DateChanged TEXT NOT NULL DEFAULT (datetime('now', 'localtime')),
    Reason TEXT
);
CREATE INDEX IF NOT EXISTS ixLabResultChangeRequestNum ON tbLabResultChange(RequestNum, RowNumber);

-- Requests whose cut-off save is under way in the result entry: the save
-- sets the mark, its hematology step writes the employee onto the changes
-- made under it and clears the mark, in the same transaction. A save that
-- amends verified results puts its reason on the mark first
-- (Lab_SetAmendmentReason), and the change triggers copy it.
CREATE TABLE IF NOT EXISTS tbLabResultSaveMark (
    RequestNum TEXT NOT NULL,
    SessionKey INTEGER NOT NULL DEFAULT 0,
    Reason TEXT,
    PRIMARY KEY (RequestNum, SessionKey)
);

CREATE TRIGGER IF NOT EXISTS trLabResultCutOffChanged
AFTER UPDATE ON tbLabResultCutOff
WHEN OLD.PatientValue IS NOT NEW.PatientValue OR OLD.result IS NOT NEW.result
  OR OLD.CutOffValue IS NOT NEW.CutOffValue OR OLD.Remarks IS NOT NEW.Remarks
  OR OLD.ItemID IS NOT NEW.ItemID
BEGIN
    INSERT INTO tbLabResultChange (RequestNum, RowNumber, ChangeKind, OldItemID, NewItemID, ExamName,
                                   OldValue, NewValue, OldResult, NewResult, OldCutOff, NewCutOff,
                                   OldRemarks, NewRemarks, InSave, WasVerified, DateChanged, Reason)
    VALUES (OLD.RequestNum, OLD.RowNumber, 'CHANGED', OLD.ItemID, NEW.ItemID, COALESCE(NEW.ExamName, OLD.ExamName),
            OLD.PatientValue, NEW.PatientValue, OLD.result, NEW.result, OLD.CutOffValue, NEW.CutOffValue,
            OLD.Remarks, NEW.Remarks,
            EXISTS (SELECT 1 FROM tbLabResultSaveMark m WHERE m.RequestNum = OLD.RequestNum),
            EXISTS (SELECT 1 FROM tbLabResultVerification v WHERE v.RequestNum = OLD.RequestNum),
            datetime('now', 'localtime'),
            (SELECT m.Reason FROM tbLabResultSaveMark m WHERE m.RequestNum = OLD.RequestNum));
    DELETE FROM tbLabResultVerification WHERE RequestNum = OLD.RequestNum;
END;

CREATE TRIGGER IF NOT EXISTS trLabResultCutOffRemoved
AFTER DELETE ON tbLabResultCutOff
BEGIN
    INSERT INTO tbLabResultChange (RequestNum, RowNumber, ChangeKind, OldItemID, ExamName,
                                   OldValue, OldResult, OldCutOff, OldRemarks, InSave, WasVerified, DateChanged,
                                   Reason)
    VALUES (OLD.RequestNum, OLD.RowNumber, 'REMOVED', OLD.ItemID, OLD.ExamName,
            OLD.PatientValue, OLD.result, OLD.CutOffValue, OLD.Remarks,
            EXISTS (SELECT 1 FROM tbLabResultSaveMark m WHERE m.RequestNum = OLD.RequestNum),
            EXISTS (SELECT 1 FROM tbLabResultVerification v WHERE v.RequestNum = OLD.RequestNum),
            datetime('now', 'localtime'),
            (SELECT m.Reason FROM tbLabResultSaveMark m WHERE m.RequestNum = OLD.RequestNum));
    DELETE FROM tbLabResultVerification WHERE RequestNum = OLD.RequestNum;
END;

-- The four-eyes rule, kept by the laboratory: with the setting on, no
-- verification by an employee who saved the request's results is stored,
-- whichever program asks. SQLite's RAISE takes a fixed text; the workstation
-- names the people before it ever gets here.
CREATE TRIGGER IF NOT EXISTS trLabResultVerificationFourEyes
BEFORE INSERT ON tbLabResultVerification
WHEN EXISTS (SELECT 1 FROM tbLabSetting s WHERE s.SettingName = 'FourEyesRule' AND trim(s.SettingValue) = 'Y')
 AND trim(COALESCE(NEW.EmployeeCode, '')) <> ''
 AND upper(trim(NEW.EmployeeCode)) IN (
        SELECT upper(trim(l.EmployeeCode)) FROM tbLabLogbook l WHERE l.RequestNum = NEW.RequestNum
        UNION SELECT upper(trim(c.EmployeeCode)) FROM tbLabResultChange c WHERE c.RequestNum = NEW.RequestNum)
BEGIN
    SELECT RAISE(ABORT, 'Four-eyes rule: the employee who saved the results of this request may not verify them');
END;

-- ---------------------------------------------------------------------------
-- Critical results and report deliveries
-- ---------------------------------------------------------------------------

-- The limits of an exam's values, one row per exam item: a value below
-- CriticalLow or above CriticalHigh is critical (a value on the limit is
-- not); an empty limit holds nothing on its side. The reference limits are
-- the exam's normal range, kept beside them for the report and the rules.
CREATE TABLE IF NOT EXISTS tbLabExamLimit (
    ItemID TEXT NOT NULL PRIMARY KEY,
    CriticalLow REAL,
    CriticalHigh REAL,
    ReferenceLow REAL,
    ReferenceHigh REAL
);

-- One row per critical value of a request: opened when the value is found
-- critical (DateOpened, OpenedBy), completed when the technologist records
-- the call (whom, which number, when, by which means, read back, who
-- recorded it). A row without DateRecorded is open and keeps the request
-- from being verified. A changed value opens a row of its own.
CREATE TABLE IF NOT EXISTS tbLabCriticalCall (
    CallID INTEGER PRIMARY KEY AUTOINCREMENT,
    RequestNum TEXT NOT NULL,
    ItemID TEXT NOT NULL,
    ExamName TEXT,
    PatientValue TEXT NOT NULL,
    CriticalLow TEXT,
    CriticalHigh TEXT,
    DateOpened TEXT NOT NULL,
    OpenedBy TEXT,
    CalledName TEXT,
    CalledNumber TEXT,
    DateCalled TEXT,
    Means TEXT,
    ReadBack TEXT,
    RecordedBy TEXT,
    DateRecorded TEXT,
    UNIQUE (RequestNum, ItemID, PatientValue)
);
CREATE INDEX IF NOT EXISTS ixLabCriticalCallOpen ON tbLabCriticalCall(DateRecorded, DateOpened);

-- Each delivery of a request's report to a recipient: the fax export, the
-- e-mail hand-off and the print, with its outcome (DELIVERED, HANDED OVER,
-- FAILED) and, for a failure, why.
CREATE TABLE IF NOT EXISTS tbLabReportDelivery (
    DeliveryID INTEGER PRIMARY KEY AUTOINCREMENT,
    RequestNum TEXT NOT NULL,
    Channel TEXT NOT NULL,
    Recipient TEXT NOT NULL,
    DateAttempted TEXT NOT NULL,
    Outcome TEXT NOT NULL,
    Detail TEXT,
    EmployeeCode TEXT
);
CREATE INDEX IF NOT EXISTS ixLabReportDeliveryRequestNum ON tbLabReportDelivery(RequestNum);

-- No verification while a critical value of the request that still stands
-- has not been told to anyone, whichever program asks. SQLite's RAISE takes
-- a fixed text; the report viewer names the values before it gets here.
CREATE TRIGGER IF NOT EXISTS trLabResultVerificationCriticalCall
BEFORE INSERT ON tbLabResultVerification
WHEN EXISTS (SELECT 1 FROM tbLabCriticalCall k
               JOIN tbLabResultCutOff r
                 ON r.RequestNum = k.RequestNum AND r.ItemID = k.ItemID AND r.PatientValue = k.PatientValue
              WHERE k.RequestNum = NEW.RequestNum AND k.DateRecorded IS NULL)
BEGIN
    SELECT RAISE(ABORT, 'Critical value not called: record whom you told of this request''s critical value before it is verified');
END;

------------------------------------------------------------------------
-- Autoverification: rules per exam and the decisions made by them
------------------------------------------------------------------------

-- The laboratory's rules that hold a result for a person. Each row is one
-- rule of one exam (ItemID as the results carry it), of one kind:
--   LIMIT  LimitKind VALIDITY holds a value below LowLimit or above
--          HighLimit (the analyser's measuring range; the limits themselves
--          are valid); CRITICAL holds a value at or below LowLimit or at or
--          above HighLimit. Either limit may be missing.
--   DELTA  holds a value that differs from the same patient's previous
--          verified result of the exam, at most DeltaDays days older, by more
--          than DeltaAbsolute or by more than DeltaPercent per cent of it.
--   FLAG   holds a result the analyser flagged with one of Flags (a comma-
--          separated list, compared ignoring case and blanks).
--   INDEX  holds a result whose specimen index SpecimenIndex (HAEMOLYSIS,
--          LIPAEMIA, ICTERUS) is above HighLimit, when the downloaded row
--          carries it.
CREATE TABLE IF NOT EXISTS tbLabAutoVerifyRule (
    RuleID INTEGER PRIMARY KEY,
    ItemID TEXT NOT NULL,
    RuleKind TEXT NOT NULL,
    LimitKind TEXT,
    LowLimit REAL,
    HighLimit REAL,
    DeltaDays INTEGER,
    DeltaAbsolute REAL,
    DeltaPercent REAL,
    Flags TEXT,
    SpecimenIndex TEXT,
    Description TEXT
);
CREATE INDEX IF NOT EXISTS ixLabAutoVerifyRuleItemID ON tbLabAutoVerifyRule(ItemID);

-- Each decision the rules made on a result row: RELEASED (no rule held it)
-- or HELD (by RuleID, Reason says why with the numbers). EmployeeCode is
-- who asked for the release by rule.
CREATE TABLE IF NOT EXISTS tbLabAutoVerifyDecision (
    DecisionID INTEGER PRIMARY KEY,
    RequestNum TEXT NOT NULL,
    RowNumber INTEGER,
    ItemID TEXT,
    ExamName TEXT,
    PatientValue TEXT,
    Decision TEXT NOT NULL,
    RuleID INTEGER,
    Reason TEXT,
    EmployeeCode TEXT,
    DateDecided TEXT NOT NULL DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX IF NOT EXISTS ixLabAutoVerifyDecisionRequestNum ON tbLabAutoVerifyDecision(RequestNum);

INSERT OR IGNORE INTO tbLabSetting (SettingName, SettingValue, Description) VALUES
    ('AutoVerify', 'N', 'Y: results no autoverification rule holds may be released by rule');

-- A release by rule, kept by the laboratory: only with AutoVerify on, and,
-- with the four-eyes rule on, never by an employee who saved the request's
-- results, whichever program records it.
CREATE TRIGGER IF NOT EXISTS trLabAutoVerifyDecisionReleased
BEFORE INSERT ON tbLabAutoVerifyDecision
WHEN NEW.Decision = 'RELEASED'
 AND (NOT EXISTS (SELECT 1 FROM tbLabSetting s WHERE s.SettingName = 'AutoVerify' AND trim(s.SettingValue) = 'Y')
      OR (EXISTS (SELECT 1 FROM tbLabSetting s WHERE s.SettingName = 'FourEyesRule' AND trim(s.SettingValue) = 'Y')
          AND trim(COALESCE(NEW.EmployeeCode, '')) <> ''
          AND upper(trim(NEW.EmployeeCode)) IN (
                SELECT upper(trim(l.EmployeeCode)) FROM tbLabLogbook l WHERE l.RequestNum = NEW.RequestNum
                UNION SELECT upper(trim(c.EmployeeCode)) FROM tbLabResultChange c WHERE c.RequestNum = NEW.RequestNum)))
BEGIN
    SELECT RAISE(ABORT, 'Release by rule refused: autoverification is off, or the employee saved the results of this request');
END;

-- ---------------------------------------------------------------------------
-- Reference intervals by sex and age
-- ---------------------------------------------------------------------------

-- An exam's reference interval for a sex ('M', 'F'; empty for both) and an
-- age band in whole years at the request date (AgeFromYears up to, not
-- including, AgeToYears; Null for an open end). A value on Low or High lies
-- inside the interval. Read by the REFERENCE limit rules.
CREATE TABLE IF NOT EXISTS tbLabReferenceInterval (
    IntervalID INTEGER PRIMARY KEY AUTOINCREMENT,
    ItemID TEXT NOT NULL,
    Sex TEXT NOT NULL DEFAULT '',
    AgeFromYears INTEGER,
    AgeToYears INTEGER,
    Low REAL,
    High REAL
);
CREATE INDEX IF NOT EXISTS ixLabReferenceIntervalItemID ON tbLabReferenceInterval(ItemID);
