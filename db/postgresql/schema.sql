-- The laboratory on a PostgreSQL server: one database (the connection's
-- Initial Catalog, in lower case) holding the schemas "laboratory" (the
-- laboratory database) and "patient_data" (the patient database).
--
-- Names are written unquoted, so they fold to lower case:
-- laboratory.tblablogbook, column requestnum. Calendar dates are "date",
-- date-times "timestamp(0) without time zone" holding local time (the
-- server's TimeZone), whole seconds.
--
-- No foreign keys point from the tables the result entry writes (logbook,
-- saved results, verifications, analyser marks) to the request header: those
-- rows are the laboratory's record of what was done and must not make a save
-- fail because a header row was archived or is kept elsewhere.
--
-- Re-running this file adds what is missing and changes nothing else.

CREATE SCHEMA IF NOT EXISTS laboratory;
CREATE SCHEMA IF NOT EXISTS patient_data;

------------------------------------------------------------------------
-- Patient database
------------------------------------------------------------------------

-- The hospital's report header; the component reads the first row.
CREATE TABLE IF NOT EXISTS patient_data.tbHospitalInfo (
    HospitalID integer PRIMARY KEY,
    Title text,
    Company text,
    address1 text,
    address2 text,
    TelNo text,
    FaxNo text,
    Email text,
    FaxPath text
);

CREATE TABLE IF NOT EXISTS patient_data.tbPatient (
    HospNum text PRIMARY KEY,
    IDNum text,
    LastName text NOT NULL,
    FirstName text NOT NULL DEFAULT '',
    MiddleName text NOT NULL DEFAULT '',
    Sex text,
    BirthDate date,
    CivilStatus text,
    BloodType text,
    Address text
);
CREATE INDEX IF NOT EXISTS ixPatientIDNum ON patient_data.tbPatient(IDNum);

------------------------------------------------------------------------
-- Laboratory catalogues
------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS laboratory.tbLabSection (
    SectionID text PRIMARY KEY,
    LabSection text NOT NULL
);

-- Doctors, pathologists, readers, residents and technologists.
CREATE TABLE IF NOT EXISTS laboratory.tbLabPersonnel (
    PersonnelID text PRIMARY KEY,
    Name text NOT NULL,
    Position text
);

CREATE TABLE IF NOT EXISTS laboratory.tbLabSpecimen (
    SpecimenId text PRIMARY KEY,
    Specimen text NOT NULL
);

-- One exam item. ExamId is the item identifier the analysers send with
-- their results; CutOffValue is what a cut-off form prints beside the
-- patient's value.
CREATE TABLE IF NOT EXISTS laboratory.tbLabExam (
    ExamId text PRIMARY KEY,
    ExamName text NOT NULL,
    SectionID text REFERENCES laboratory.tbLabSection(SectionID),
    Unit text,
    CutOffValue text,
    NormalValue text,
    SortOrder integer NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS laboratory.tbLabInstrument (
    InstrumentID text PRIMARY KEY,
    InstrumentName text NOT NULL,
    Kind text                   -- HEMATOLOGY, IMMUNOASSAY, ...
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
CREATE TABLE IF NOT EXISTS laboratory.tbLabRequest (
    RequestNum text PRIMARY KEY,
    RefNum text,
    HospNum text,               -- patient_data.tbPatient
    RequestDate timestamp(0) NOT NULL,
    RoomId text,
    Class text,
    Ward text,
    DoctorID text,
    Rush text NOT NULL DEFAULT 'N',
    Transplant text NOT NULL DEFAULT 'N',
    Dialysis text NOT NULL DEFAULT 'N',
    OrNum text,
    ExamName text,              -- the request as ordered ("HEPATITIS PROFILE")
    SectionID text REFERENCES laboratory.tbLabSection(SectionID),
    code text,                  -- charge code of the order
    FormType text NOT NULL,
    ValueType text NOT NULL,
    PathologistID text,
    SpecimenId text,
    ReaderID text,
    PhysicianID text,
    SupExamID text,             -- the profile exam the request belongs to
    ResidentId text
);
CREATE INDEX IF NOT EXISTS ixLabRequestRefNum ON laboratory.tbLabRequest(RefNum);
CREATE INDEX IF NOT EXISTS ixLabRequestHospNum ON laboratory.tbLabRequest(HospNum);

-- The exams requested, in the order the form lists them.
CREATE TABLE IF NOT EXISTS laboratory.tbLabRequestExam (
    RequestNum text NOT NULL REFERENCES laboratory.tbLabRequest(RequestNum),
    ExamId text NOT NULL REFERENCES laboratory.tbLabExam(ExamId),
    SortOrder integer NOT NULL DEFAULT 0,
    PRIMARY KEY (RequestNum, ExamId)
);
CREATE INDEX IF NOT EXISTS ixLabRequestExamExam ON laboratory.tbLabRequestExam(ExamId);

-- The request's master record: delivery marks. A mark counts when it reads
-- "Y" (blanks around it allowed).
CREATE TABLE IF NOT EXISTS laboratory.tbLabMaster (
    RequestNum text PRIMARY KEY,
    FaxResult text,
    EmailResult text,
    EmailAddress text,
    FaxNumber text
);

------------------------------------------------------------------------
-- Result entry
------------------------------------------------------------------------

-- One row per request taken into the laboratory logbook.
CREATE TABLE IF NOT EXISTS laboratory.tbLabLogbook (
    LogbookID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    RequestNum text NOT NULL,
    Remarks text NOT NULL DEFAULT '',
    EmployeeCode text,
    DateSubmitted timestamp(0),
    LRALogged timestamp(0),
    AccessionNum text,
    DateLogged timestamp(0) NOT NULL DEFAULT date_trunc('second', localtimestamp)
);
CREATE INDEX IF NOT EXISTS ixLabLogbookRequestNum ON laboratory.tbLabLogbook(RequestNum);

-- The saved results of cut-off forms, one row per row of the entry grid.
-- The key is the request and the grid's row number: the cut-off view lists
-- the rows back in that order, and saving the same grid again replaces
-- them row for row even when an item appears on two rows.
CREATE TABLE IF NOT EXISTS laboratory.tbLabResultCutOff (
    RequestNum text NOT NULL,
    RowNumber integer NOT NULL,
    ItemID text NOT NULL,
    FormType text,
    ExamName text,
    PatientValue text,
    CutOffValue text,
    result text,
    Remarks text,
    AccessionNum text,
    DateSubmitted timestamp(0),
    LRALogged timestamp(0),
    DateSaved timestamp(0) NOT NULL DEFAULT date_trunc('second', localtimestamp),
    PRIMARY KEY (RequestNum, RowNumber)
);

-- Values typed by hand on a short form, whose save keeps no result rows of
-- its own (its values are otherwise the analyser's): one row per request and
-- item, replaced by the next typed save of the request. DateSaved orders a
-- typed save against a later save that marks an analyser sample as used
-- (Lab_Report_ShortForm prints whichever came last).
CREATE TABLE IF NOT EXISTS laboratory.tbLabResultShortForm (
    RequestNum text NOT NULL,
    ItemID text NOT NULL,
    RowNumber integer,
    ExamName text,
    PatientValue text,
    EmployeeCode text,
    DateSaved timestamp(0) NOT NULL DEFAULT date_trunc('second', localtimestamp),
    PRIMARY KEY (RequestNum, ItemID)
);

-- Every verification of a request's results; the request counts as
-- verified once it has one.
CREATE TABLE IF NOT EXISTS laboratory.tbLabResultVerification (
    VerificationID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    RequestNum text NOT NULL,
    EmployeeCode text,
    SupervisorId text,
    DateVerified timestamp(0) NOT NULL DEFAULT date_trunc('second', localtimestamp)
);
CREATE INDEX IF NOT EXISTS ixLabResultVerificationRequestNum ON laboratory.tbLabResultVerification(RequestNum);

------------------------------------------------------------------------
-- Analyser interface
------------------------------------------------------------------------

-- Orders sent to an analyser: which sample number carries which order.
CREATE TABLE IF NOT EXISTS laboratory.tbLabInstrumentHemaWorkList (
    WorkListID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    InstrumentID text NOT NULL,
    refnum text,
    SampleNumber text NOT NULL,
    orderdate date NOT NULL,
    PatientName text
);
CREATE INDEX IF NOT EXISTS ixLabHemaWorkListRefnum ON laboratory.tbLabInstrumentHemaWorkList(refnum);
CREATE INDEX IF NOT EXISTS ixLabHemaWorkListSample ON laboratory.tbLabInstrumentHemaWorkList(SampleNumber, orderdate);

-- Hematology results as the analyser downloaded them, one row per sample
-- run. RequestNum, EmployeeCode, Status and DateUsed record the request
-- whose save used the sample.
CREATE TABLE IF NOT EXISTS laboratory.tbLabInstrumentDLHemaResult (
    DLHemaResultID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    InstrumentID text NOT NULL,
    refnum text,
    SampleNum text NOT NULL,
    Resultdate timestamp(0) NOT NULL,
    PatientName text,
    WBC text,
    RBC text,
    HGB text,
    HCT text,
    PLT text,
    RequestNum text,
    EmployeeCode text,
    Status text,
    DateUsed timestamp(0)
);
CREATE INDEX IF NOT EXISTS ixLabDLHemaRefnum ON laboratory.tbLabInstrumentDLHemaResult(refnum);
CREATE INDEX IF NOT EXISTS ixLabDLHemaSample ON laboratory.tbLabInstrumentDLHemaResult(SampleNum, Resultdate);
CREATE INDEX IF NOT EXISTS ixLabDLHemaResultdate ON laboratory.tbLabInstrumentDLHemaResult(Resultdate);
CREATE INDEX IF NOT EXISTS ixLabDLHemaRequestNum ON laboratory.tbLabInstrumentDLHemaResult(RequestNum);

-- Immunoassay results as the analyser downloaded them, one row per exam
-- item of a sample run. ItemID is kept exactly as the analyser sent it,
-- blanks included.
CREATE TABLE IF NOT EXISTS laboratory.tbLabInstrumentDLResult (
    DLResultID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    InstrumentID text NOT NULL,
    SampleNum text NOT NULL,
    ResultDate timestamp(0) NOT NULL,
    PatientName text,
    RefNum text,
    ItemID text NOT NULL,
    TestName text,              -- the assay as the analyser names it
    result text,
    Unit text,
    Flag text,
    ReferenceRange text,
    CutOffValue text,           -- the assay's own cut-off, when it sends one
    Dilution text,
    ReagentLot text,
    Operator text
);
CREATE INDEX IF NOT EXISTS ixLabDLResultSample ON laboratory.tbLabInstrumentDLResult(SampleNum, ResultDate);
CREATE INDEX IF NOT EXISTS ixLabDLResultResultDate ON laboratory.tbLabInstrumentDLResult(ResultDate);
CREATE INDEX IF NOT EXISTS ixLabDLResultRefNum ON laboratory.tbLabInstrumentDLResult(RefNum);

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
CREATE TABLE IF NOT EXISTS laboratory.tbLabSetting (
    SettingName text PRIMARY KEY,
    SettingValue text,
    Description text
);
INSERT INTO laboratory.tbLabSetting (SettingName, SettingValue, Description)
VALUES ('FourEyesRule', 'N', 'Y: the employee who saved a request''s results may not also verify them')
ON CONFLICT (SettingName) DO NOTHING;

-- Verifications the four-eyes rule refused, as the workstation recorded them.
CREATE TABLE IF NOT EXISTS laboratory.tbLabVerificationRefusal (
    RefusalID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    RequestNum text NOT NULL,
    EmployeeCode text,
    SupervisorId text,
    SavedBy text,
    DateRefused timestamp(0) NOT NULL DEFAULT date_trunc('second', localtimestamp)
);
CREATE INDEX IF NOT EXISTS ixLabVerificationRefusalRequestNum ON laboratory.tbLabVerificationRefusal(RequestNum);

-- Every change to a saved result row, written by the triggers below whoever
-- made it. EmployeeCode is the employee of the result entry's save that made
-- the change (its hematology step writes it on); a change made by another
-- program has none, DatabaseUser names its login. WasVerified: the request
-- stood verified when the row changed, so the change cleared the
-- verification: the request is amended. Reason: why the employee amended
-- verified results, as the save's mark carried it (Lab_SetAmendmentReason);
-- empty for any other change.
CREATE TABLE IF NOT EXISTS laboratory.tbLabResultChange (
    ChangeID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    RequestNum text NOT NULL,
    RowNumber integer NOT NULL,
    ChangeKind text NOT NULL,   -- CHANGED or REMOVED
    OldItemID text,
    NewItemID text,
    ExamName text,
    OldValue text,
    NewValue text,
    OldResult text,
    NewResult text,
    OldCutOff text,
    NewCutOff text,
    OldRemarks text,
    NewRemarks text,
    EmployeeCode text,
    DatabaseUser text,
    InSave integer NOT NULL DEFAULT 0,
    WasVerified integer NOT NULL DEFAULT 0,
    DateChanged timestamp(0) NOT NULL DEFAULT date_trunc('second', localtimestamp),
    Reason text
);
-- A laboratory made before the reasons gets the column when the schema runs again.
ALTER TABLE laboratory.tbLabResultChange ADD COLUMN IF NOT EXISTS Reason text;
CREATE INDEX IF NOT EXISTS ixLabResultChangeRequestNum ON laboratory.tbLabResultChange(RequestNum, RowNumber);

-- Requests whose cut-off save is under way in a session of the result entry
-- (SessionKey: the server process of the session): the save sets the mark,
-- its hematology step writes the employee onto the changes made under it,
-- and the mark is cleared when the save's transaction commits. (Clearing it
-- at every row, as the hematology step once did, left a dead version of the
-- same key per row in the open transaction, which every later row's look-up
-- walked: a save grew with the square of its rows.) A save that amends
-- verified results puts its reason on the mark first
-- (Lab_SetAmendmentReason), and the change trigger copies it.
CREATE TABLE IF NOT EXISTS laboratory.tbLabResultSaveMark (
    RequestNum text NOT NULL,
    SessionKey integer NOT NULL,
    Reason text,
    PRIMARY KEY (RequestNum, SessionKey)
);
ALTER TABLE laboratory.tbLabResultSaveMark ADD COLUMN IF NOT EXISTS Reason text;

CREATE OR REPLACE FUNCTION laboratory.tessaly_clear_result_save_mark()
RETURNS trigger
LANGUAGE plpgsql
AS $$
BEGIN
    DELETE FROM laboratory.tbLabResultSaveMark WHERE RequestNum = NEW.RequestNum AND SessionKey = NEW.SessionKey;
    RETURN NULL;
END;
$$;

DROP TRIGGER IF EXISTS trLabResultSaveMarkCleared ON laboratory.tbLabResultSaveMark;
CREATE CONSTRAINT TRIGGER trLabResultSaveMarkCleared
AFTER INSERT ON laboratory.tbLabResultSaveMark
DEFERRABLE INITIALLY DEFERRED
FOR EACH ROW EXECUTE FUNCTION laboratory.tessaly_clear_result_save_mark();

CREATE OR REPLACE FUNCTION laboratory.tessaly_record_result_change()
RETURNS trigger
LANGUAGE plpgsql
AS $$
DECLARE
    kind text := CASE WHEN TG_OP = 'DELETE' THEN 'REMOVED' ELSE 'CHANGED' END;
    changed laboratory.tbLabResultCutOff%ROWTYPE;
    in_save boolean;
    save_reason text;
    change_id integer;
BEGIN
    IF TG_OP = 'UPDATE' THEN
        changed := NEW;
        IF OLD.PatientValue IS NOT DISTINCT FROM NEW.PatientValue AND OLD.result IS NOT DISTINCT FROM NEW.result
           AND OLD.CutOffValue IS NOT DISTINCT FROM NEW.CutOffValue AND OLD.Remarks IS NOT DISTINCT FROM NEW.Remarks
           AND OLD.ItemID IS NOT DISTINCT FROM NEW.ItemID THEN
            RETURN NULL;
        END IF;
    END IF;
    SELECT m.Reason INTO save_reason FROM laboratory.tbLabResultSaveMark m
     WHERE m.RequestNum = OLD.RequestNum AND m.SessionKey = pg_backend_pid();
    in_save := FOUND;
    INSERT INTO laboratory.tbLabResultChange (RequestNum, RowNumber, ChangeKind, OldItemID, NewItemID, ExamName,
                                              OldValue, NewValue, OldResult, NewResult, OldCutOff, NewCutOff,
                                              OldRemarks, NewRemarks, DatabaseUser, InSave, WasVerified, DateChanged,
                                              Reason)
    VALUES (OLD.RequestNum, OLD.RowNumber, kind, OLD.ItemID, changed.ItemID, COALESCE(changed.ExamName, OLD.ExamName),
            OLD.PatientValue, changed.PatientValue, OLD.result, changed.result, OLD.CutOffValue, changed.CutOffValue,
            OLD.Remarks, changed.Remarks, session_user, in_save::integer,
            EXISTS (SELECT 1 FROM laboratory.tbLabResultVerification v WHERE v.RequestNum = OLD.RequestNum)::integer,
            date_trunc('second', localtimestamp), save_reason)
    RETURNING ChangeID INTO change_id;
    -- The save's hematology step stamps its employee on the changes from
    -- the first one it has not stamped yet, found through the key.
    IF in_save AND COALESCE(current_setting('tessaly.first_unstamped_change', true), '') = '' THEN
        PERFORM set_config('tessaly.first_unstamped_change', change_id::text, true);
    END IF;
    DELETE FROM laboratory.tbLabResultVerification WHERE RequestNum = OLD.RequestNum;
    RETURN NULL;
END;
$$;

DROP TRIGGER IF EXISTS trLabResultCutOffChanged ON laboratory.tbLabResultCutOff;
CREATE TRIGGER trLabResultCutOffChanged
AFTER UPDATE OR DELETE ON laboratory.tbLabResultCutOff
FOR EACH ROW EXECUTE FUNCTION laboratory.tessaly_record_result_change();

-- The four-eyes rule, kept by the laboratory: with the setting on, no
-- verification by an employee who saved the request's results is stored,
-- whichever program asks, LAB_Save_VerifyResults or a plain insert.
CREATE OR REPLACE FUNCTION laboratory.tessaly_four_eyes()
RETURNS trigger
LANGUAGE plpgsql
AS $$
DECLARE
    verifier text := upper(btrim(COALESCE(NEW.EmployeeCode, '')));
    saver text;
    saver_name text;
BEGIN
    IF verifier = '' OR NOT EXISTS (SELECT 1 FROM laboratory.tbLabSetting s
                                     WHERE s.SettingName = 'FourEyesRule' AND btrim(s.SettingValue) = 'Y') THEN
        RETURN NEW;
    END IF;
    SELECT savers.code INTO saver
      FROM (SELECT btrim(l.EmployeeCode) AS code FROM laboratory.tbLabLogbook l WHERE l.RequestNum = NEW.RequestNum
            UNION ALL SELECT btrim(c.EmployeeCode) FROM laboratory.tbLabResultChange c
                       WHERE c.RequestNum = NEW.RequestNum) savers
     WHERE upper(savers.code) = verifier
     LIMIT 1;
    IF saver IS NULL THEN
        RETURN NEW;
    END IF;
    SELECT p.Name INTO saver_name FROM laboratory.tbLabPersonnel p WHERE upper(p.PersonnelID) = verifier;
    RAISE EXCEPTION 'Four-eyes rule: the results of request % were saved by %; % may not also verify them.',
        NEW.RequestNum, saver || COALESCE(' (' || saver_name || ')', ''),
        btrim(NEW.EmployeeCode) || COALESCE(' (' || saver_name || ')', '')
        USING ERRCODE = 'check_violation';
END;
$$;

DROP TRIGGER IF EXISTS trLabResultVerificationFourEyes ON laboratory.tbLabResultVerification;
CREATE TRIGGER trLabResultVerificationFourEyes
BEFORE INSERT ON laboratory.tbLabResultVerification
FOR EACH ROW EXECUTE FUNCTION laboratory.tessaly_four_eyes();

-- ---------------------------------------------------------------------------
-- Critical results and report deliveries
-- ---------------------------------------------------------------------------

-- The limits of an exam's values, one row per exam item: a value below
-- CriticalLow or above CriticalHigh is critical (a value on the limit is
-- not); an empty limit holds nothing on its side. The reference limits are
-- the exam's normal range, kept beside them for the report and the rules.
CREATE TABLE IF NOT EXISTS laboratory.tbLabExamLimit (
    ItemID text NOT NULL PRIMARY KEY,
    CriticalLow numeric,
    CriticalHigh numeric,
    ReferenceLow numeric,
    ReferenceHigh numeric
);

-- One row per critical value of a request: opened when the value is found
-- critical, completed when the technologist records the call. A row without
-- DateRecorded is open and keeps the request from being verified.
CREATE TABLE IF NOT EXISTS laboratory.tbLabCriticalCall (
    CallID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    RequestNum text NOT NULL,
    ItemID text NOT NULL,
    ExamName text,
    PatientValue text NOT NULL,
    CriticalLow text,
    CriticalHigh text,
    DateOpened timestamp(0) NOT NULL,
    OpenedBy text,
    CalledName text,
    CalledNumber text,
    DateCalled timestamp(0),
    Means text,
    ReadBack text,
    RecordedBy text,
    DateRecorded timestamp(0),
    UNIQUE (RequestNum, ItemID, PatientValue)
);
CREATE INDEX IF NOT EXISTS ixLabCriticalCallOpen ON laboratory.tbLabCriticalCall(DateRecorded, DateOpened);

-- Each delivery of a request's report to a recipient (fax export, e-mail
-- hand-off, print) with its outcome: DELIVERED, HANDED OVER or FAILED.
CREATE TABLE IF NOT EXISTS laboratory.tbLabReportDelivery (
    DeliveryID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    RequestNum text NOT NULL,
    Channel text NOT NULL,
    Recipient text NOT NULL,
    DateAttempted timestamp(0) NOT NULL,
    Outcome text NOT NULL,
    Detail text,
    EmployeeCode text
);
CREATE INDEX IF NOT EXISTS ixLabReportDeliveryRequestNum ON laboratory.tbLabReportDelivery(RequestNum);

-- No verification while a critical value of the request that still stands
-- has not been told to anyone, whichever program asks.
CREATE OR REPLACE FUNCTION laboratory.tessaly_critical_call()
RETURNS trigger
LANGUAGE plpgsql
AS $$
DECLARE
    uncalled text;
BEGIN
    SELECT string_agg(COALESCE(k.ExamName, k.ItemID) || ' ' || k.PatientValue, ', ' ORDER BY k.CallID) INTO uncalled
      FROM laboratory.tbLabCriticalCall k
      JOIN laboratory.tbLabResultCutOff r
        ON r.RequestNum = k.RequestNum AND r.ItemID = k.ItemID AND r.PatientValue = k.PatientValue
     WHERE k.RequestNum = NEW.RequestNum AND k.DateRecorded IS NULL;
    IF uncalled IS NOT NULL THEN
        RAISE EXCEPTION 'Critical value not called: record whom you told of % of request % before it is verified.',
            uncalled, NEW.RequestNum
            USING ERRCODE = 'check_violation';
    END IF;
    RETURN NEW;
END;
$$;

DROP TRIGGER IF EXISTS trLabResultVerificationCriticalCall ON laboratory.tbLabResultVerification;
CREATE TRIGGER trLabResultVerificationCriticalCall
BEFORE INSERT ON laboratory.tbLabResultVerification
FOR EACH ROW EXECUTE FUNCTION laboratory.tessaly_critical_call();

------------------------------------------------------------------------
-- Autoverification: rules per exam and the decisions made by them
------------------------------------------------------------------------

-- The laboratory's rules that hold a result for a person, one row per rule
-- of one exam (db/README.md and db/sqlite/schema.sql say what each kind
-- holds): LIMIT (VALIDITY or CRITICAL), DELTA, FLAG, INDEX.
CREATE TABLE IF NOT EXISTS laboratory.tbLabAutoVerifyRule (
    RuleID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    ItemID text NOT NULL,
    RuleKind text NOT NULL,
    LimitKind text,
    LowLimit double precision,
    HighLimit double precision,
    DeltaDays integer,
    DeltaAbsolute double precision,
    DeltaPercent double precision,
    Flags text,
    SpecimenIndex text,
    Description text
);
CREATE INDEX IF NOT EXISTS ixLabAutoVerifyRuleItemID ON laboratory.tbLabAutoVerifyRule(ItemID);

-- Each decision the rules made on a result row: RELEASED or HELD (by RuleID,
-- Reason with the numbers); EmployeeCode asked for the release by rule.
CREATE TABLE IF NOT EXISTS laboratory.tbLabAutoVerifyDecision (
    DecisionID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    RequestNum text NOT NULL,
    RowNumber integer,
    ItemID text,
    ExamName text,
    PatientValue text,
    Decision text NOT NULL,
    RuleID integer,
    Reason text,
    EmployeeCode text,
    DateDecided timestamp(0) NOT NULL DEFAULT date_trunc('second', localtimestamp)
);
CREATE INDEX IF NOT EXISTS ixLabAutoVerifyDecisionRequestNum ON laboratory.tbLabAutoVerifyDecision(RequestNum);

INSERT INTO laboratory.tbLabSetting (SettingName, SettingValue, Description)
VALUES ('AutoVerify', 'N', 'Y: results no autoverification rule holds may be released by rule')
ON CONFLICT (SettingName) DO NOTHING;

-- A release by rule, kept by the laboratory: only with AutoVerify on, and,
-- with the four-eyes rule on, never by an employee who saved the request's
-- results, whichever program records it.
CREATE OR REPLACE FUNCTION laboratory.tessaly_release_by_rule()
RETURNS trigger
LANGUAGE plpgsql
AS $$
DECLARE
    releaser text := upper(btrim(COALESCE(NEW.EmployeeCode, '')));
BEGIN
    IF NEW.Decision <> 'RELEASED' THEN
        RETURN NEW;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM laboratory.tbLabSetting s
                    WHERE s.SettingName = 'AutoVerify' AND btrim(s.SettingValue) = 'Y') THEN
        RAISE EXCEPTION 'Autoverification is off in this laboratory: no result of request % is released by rule.',
            NEW.RequestNum USING ERRCODE = 'check_violation';
    END IF;
    IF releaser <> ''
       AND EXISTS (SELECT 1 FROM laboratory.tbLabSetting s
                    WHERE s.SettingName = 'FourEyesRule' AND btrim(s.SettingValue) = 'Y')
       AND EXISTS (SELECT 1 FROM laboratory.tbLabLogbook l
                    WHERE l.RequestNum = NEW.RequestNum AND upper(btrim(l.EmployeeCode)) = releaser
                   UNION ALL
                   SELECT 1 FROM laboratory.tbLabResultChange c
                    WHERE c.RequestNum = NEW.RequestNum AND upper(btrim(c.EmployeeCode)) = releaser) THEN
        RAISE EXCEPTION 'Four-eyes rule: the results of request % were saved by %; they may not also be released by rule by %.',
            NEW.RequestNum, btrim(NEW.EmployeeCode), btrim(NEW.EmployeeCode) USING ERRCODE = 'check_violation';
    END IF;
    RETURN NEW;
END;
$$;

DROP TRIGGER IF EXISTS trLabAutoVerifyDecisionReleased ON laboratory.tbLabAutoVerifyDecision;
CREATE TRIGGER trLabAutoVerifyDecisionReleased
BEFORE INSERT ON laboratory.tbLabAutoVerifyDecision
FOR EACH ROW EXECUTE FUNCTION laboratory.tessaly_release_by_rule();

-- ---------------------------------------------------------------------------
-- Reference intervals by sex and age
-- ---------------------------------------------------------------------------

-- An exam's reference interval for a sex ('M', 'F'; empty for both) and an
-- age band in whole years at the request date (AgeFromYears up to, not
-- including, AgeToYears; Null for an open end). A value on Low or High lies
-- inside the interval. Read by the REFERENCE limit rules.
CREATE TABLE IF NOT EXISTS laboratory.tbLabReferenceInterval (
    IntervalID integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    ItemID text NOT NULL,
    Sex text NOT NULL DEFAULT '',
    AgeFromYears integer,
    AgeToYears integer,
    Low numeric,
    High numeric
);
CREATE INDEX IF NOT EXISTS ixLabReferenceIntervalItemID ON laboratory.tbLabReferenceInterval(ItemID);
