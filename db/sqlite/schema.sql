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
