-- The laboratory's procedures on a PostgreSQL server, one function each in
-- the schema "laboratory". A procedure that returns rows is a set-returning
-- function, called "select * from laboratory.name(...)"; one that returns
-- nothing returns void. Arguments arrive in the order the component sends
-- them, every one as text except the save's date-times (timestamp).
--
-- Dates of the result entry arrive as "MM/dd/yyyy" (an ISO date is accepted
-- too); an empty or unreadable date reads as NULL and matches nothing.
-- Request numbers, sample numbers and analyser identities are compared
-- without surrounding blanks; analyser identities are LIKE patterns (the
-- analyser setting may hold one) matched as the embedded laboratory matches
-- them: case ignored for ASCII letters only, no escape character.
--
-- Result columns are text, dates in the forms "yyyy-MM-dd" and
-- "yyyy-MM-dd HH:mm:ss", counts and row numbers integers. Text is ordered by
-- its code points (COLLATE "C") and a Null sorts before every value, so the
-- rows come in the order the embedded laboratory gives them whatever the
-- database's collation.
--
-- Re-running this file replaces every function.

SET client_min_messages = warning; -- no notice for each function replaced

------------------------------------------------------------------------
-- Helpers of the procedures below
------------------------------------------------------------------------

-- A result date as the result entry sends it: "MM/dd/yyyy" or "yyyy-MM-dd",
-- blanks around it and anything after it ignored. NULL when there is none or
-- it names no day.
CREATE OR REPLACE FUNCTION laboratory.tessaly_result_day(date_text text)
RETURNS date
LANGUAGE plpgsql IMMUTABLE
AS $$
DECLARE
    t text := btrim(COALESCE(date_text, ''));
BEGIN
    IF t ~ '^[0-9]{2}/[0-9]{2}/[0-9]{4}' THEN
        RETURN make_date(substr(t, 7, 4)::integer, substr(t, 1, 2)::integer, substr(t, 4, 2)::integer);
    ELSIF t ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}' THEN
        RETURN make_date(substr(t, 1, 4)::integer, substr(t, 6, 2)::integer, substr(t, 9, 2)::integer);
    END IF;
    RETURN NULL;
EXCEPTION
    WHEN data_exception THEN
        RETURN NULL; -- month 13, day 45, year 0
END;
$$;

-- The whole number a text starts with, as a number column of the embedded
-- laboratory reads it: "12" and " 12b" are 12, a text without one is 0,
-- NULL stays NULL.
CREATE OR REPLACE FUNCTION laboratory.tessaly_leading_integer(number_text text)
RETURNS numeric
LANGUAGE sql IMMUTABLE
AS $$
    SELECT CASE
               WHEN number_text IS NULL THEN NULL
               ELSE COALESCE(substring(number_text FROM '^\s*([+-]?[0-9]+)')::numeric, 0)
           END
$$;

-- The text with its ASCII capitals in lower case and every other letter as
-- it is: both sides of a LIKE go through it, so that the match ignores case
-- for ASCII letters only, whatever the database's locale.
CREATE OR REPLACE FUNCTION laboratory.tessaly_ascii_lower(value_text text)
RETURNS text
LANGUAGE sql IMMUTABLE
AS $$
    SELECT translate(value_text, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')
$$;

------------------------------------------------------------------------
-- Patient and request context
------------------------------------------------------------------------

-- The patient and request context of request in_request_num: exactly 36
-- columns, in the order the component reads them, none of them NULL.
-- ResultVerified is 1 once the request has a verification, else 0.
DROP FUNCTION IF EXISTS laboratory.Lab_Get_PatientInformation(text);
CREATE FUNCTION laboratory.Lab_Get_PatientInformation(in_request_num text)
RETURNS TABLE (
    HospNum text, IDNum text, PatientName text, Sex text, Age text, CivilStatus text, RoomId text,
    Class text, Ward text, RequestDate text, Doctor text, Rush text, RefNum text, Transplant text,
    Dialysis text, OrNum text, ExamName text, LabSection text, SectionID text, code text, FormType text,
    ValueType text, Pathologist text, SpecimenId text, Specimen text, Reader text, ReaderID text,
    Physician text, PhysicianID text, SupExamID text, SupExam text, ResidentId text, Resident text,
    ResultVerified integer, BloodType text, BirthDate text)
LANGUAGE sql STABLE
AS $$
SELECT
    COALESCE(r.HospNum, ''),
    COALESCE(p.IDNum, ''),
    COALESCE(p.LastName || ', ' || p.FirstName
             || CASE WHEN COALESCE(p.MiddleName, '') = '' THEN '' ELSE ' ' || p.MiddleName END,
             ''),
    COALESCE(p.Sex, ''),
    CASE WHEN p.BirthDate IS NULL OR r.RequestDate IS NULL THEN ''
         ELSE (extract(year FROM r.RequestDate)::integer - extract(year FROM p.BirthDate)::integer
               - CASE WHEN extract(month FROM r.RequestDate) * 100 + extract(day FROM r.RequestDate)
                           < extract(month FROM p.BirthDate) * 100 + extract(day FROM p.BirthDate)
                      THEN 1 ELSE 0 END)::text
    END,
    COALESCE(p.CivilStatus, ''),
    COALESCE(r.RoomId, ''),
    COALESCE(r.Class, ''),
    COALESCE(r.Ward, ''),
    COALESCE(to_char(r.RequestDate, 'YYYY-MM-DD HH24:MI:SS'), ''),
    COALESCE(doctor.Name, ''),
    COALESCE(r.Rush, ''),
    COALESCE(r.RefNum, ''),
    COALESCE(r.Transplant, ''),
    COALESCE(r.Dialysis, ''),
    COALESCE(r.OrNum, ''),
    COALESCE(r.ExamName, ''),
    COALESCE(section.LabSection, ''),
    COALESCE(r.SectionID, ''),
    COALESCE(r.code, ''),
    COALESCE(r.FormType, ''),
    COALESCE(r.ValueType, ''),
    COALESCE(pathologist.Name, ''),
    COALESCE(r.SpecimenId, ''),
    COALESCE(specimen.Specimen, ''),
    COALESCE(reader.Name, ''),
    COALESCE(r.ReaderID, ''),
    COALESCE(physician.Name, ''),
    COALESCE(r.PhysicianID, ''),
    COALESCE(r.SupExamID, ''),
    COALESCE(supexam.ExamName, ''),
    COALESCE(r.ResidentId, ''),
    COALESCE(resident.Name, ''),
    EXISTS (SELECT 1 FROM laboratory.tbLabResultVerification v WHERE v.RequestNum = r.RequestNum)::integer,
    COALESCE(p.BloodType, ''),
    COALESCE(to_char(p.BirthDate, 'YYYY-MM-DD'), '')
FROM laboratory.tbLabRequest r
LEFT JOIN patient_data.tbPatient p ON p.HospNum = r.HospNum
LEFT JOIN laboratory.tbLabPersonnel doctor ON doctor.PersonnelID = r.DoctorID
LEFT JOIN laboratory.tbLabPersonnel pathologist ON pathologist.PersonnelID = r.PathologistID
LEFT JOIN laboratory.tbLabPersonnel reader ON reader.PersonnelID = r.ReaderID
LEFT JOIN laboratory.tbLabPersonnel physician ON physician.PersonnelID = r.PhysicianID
LEFT JOIN laboratory.tbLabPersonnel resident ON resident.PersonnelID = r.ResidentId
LEFT JOIN laboratory.tbLabSection section ON section.SectionID = r.SectionID
LEFT JOIN laboratory.tbLabSpecimen specimen ON specimen.SpecimenId = r.SpecimenId
LEFT JOIN laboratory.tbLabExam supexam ON supexam.ExamId = r.SupExamID
WHERE r.RequestNum = btrim(in_request_num)
$$;

------------------------------------------------------------------------
-- Downloaded analyser results
------------------------------------------------------------------------

-- The immunoassay results an analyser downloaded for one sample on one
-- result date: mode, result date, analyser (a LIKE pattern), sample number,
-- patient name and, left out in mode "3", the RefNum of the request.
--
-- Modes "1" (the lookup), "3" (the window's first fill) and "4" (one item's
-- result for the take-over) all return the same rows: the sample's latest
-- run of each item on each analyser, in run order. A rerun replaces the
-- earlier result; listing both would take the item over twice. The patient
-- name does not narrow the rows: the analyser spells names its own way, and
-- a narrowed lookup would hide rows the user picked. The RefNum only helps
-- to find the request a row belongs to. Any other mode, an empty sample
-- number or an unreadable date returns no rows.
--
-- Columns by position: 0 the analyser's test name, 1 result, 2 unit, 4 the
-- item identifier as sent (blanks kept), 18 cut-off value (the analyser's
-- own, else the exam's), 19 the request of the order that asked for the
-- item (empty when none did). The order is the row's RefNum, else the
-- worklist's for this sample, else the caller's.
DROP FUNCTION IF EXISTS laboratory.sp_InstrumentGetAxsymSample(text, text, text, text, text, text);
CREATE FUNCTION laboratory.sp_InstrumentGetAxsymSample(
    in_mode text, in_result_date text, in_instrument text, in_sample_num text, in_patient_name text,
    in_ref_num text DEFAULT NULL)
RETURNS TABLE (
    TestName text, result text, Unit text, Flag text, ItemID text, ReferenceRange text, ResultTime text,
    SampleNum text, ResultDate text, PatientName text, RefNum text, InstrumentID text, InstrumentName text,
    Dilution text, ReagentLot text, Operator text, ExamName text, DLResultID integer, CutOffValue text,
    RequestNum text, Runs integer)
LANGUAGE sql STABLE
AS $$
WITH p AS (
    SELECT btrim(COALESCE(in_mode, '')) AS mode,
           btrim(COALESCE(in_instrument, '')) AS instrument,
           btrim(COALESCE(in_sample_num, '')) AS sample,
           btrim(COALESCE(in_ref_num, '')) AS refnum,
           laboratory.tessaly_result_day(in_result_date) AS day
),
sampleRows AS (
    SELECT dl.*,
           COALESCE(NULLIF(btrim(dl.RefNum), ''),
                    (SELECT NULLIF(btrim(w.refnum), '')
                       FROM laboratory.tbLabInstrumentHemaWorkList w
                      WHERE w.SampleNumber = p.sample
                        AND w.orderdate >= p.day AND w.orderdate < p.day + 1
                        AND w.InstrumentID = dl.InstrumentID
                      ORDER BY w.WorkListID
                      LIMIT 1),
                    NULLIF(p.refnum, '')) AS orderRef,
           row_number() OVER (PARTITION BY dl.InstrumentID, btrim(dl.ItemID)
                              ORDER BY dl.ResultDate DESC, dl.DLResultID DESC) AS runFromLast,
           count(*) OVER (PARTITION BY dl.InstrumentID, btrim(dl.ItemID)) AS runs
      FROM laboratory.tbLabInstrumentDLResult dl, p
     WHERE p.mode IN ('1', '3', '4')
       AND p.sample <> ''
       AND p.day IS NOT NULL
       AND dl.SampleNum = p.sample
       AND dl.ResultDate >= p.day AND dl.ResultDate < p.day + 1
       AND laboratory.tessaly_ascii_lower(dl.InstrumentID) LIKE laboratory.tessaly_ascii_lower(p.instrument) ESCAPE ''
)
SELECT
    COALESCE(s.TestName, ''),
    COALESCE(s.result, ''),
    COALESCE(NULLIF(s.Unit, ''), exam.Unit, ''),
    COALESCE(s.Flag, ''),
    s.ItemID,
    COALESCE(NULLIF(s.ReferenceRange, ''), exam.NormalValue, ''),
    COALESCE(to_char(s.ResultDate, 'HH24:MI'), ''),
    s.SampleNum,
    to_char(s.ResultDate, 'YYYY-MM-DD HH24:MI:SS'),
    COALESCE(s.PatientName, ''),
    COALESCE(s.orderRef, ''),
    s.InstrumentID,
    COALESCE(instrument.InstrumentName, ''),
    COALESCE(s.Dilution, ''),
    COALESCE(s.ReagentLot, ''),
    COALESCE(s.Operator, ''),
    COALESCE(exam.ExamName, ''),
    s.DLResultID,
    COALESCE(NULLIF(btrim(s.CutOffValue), ''), exam.CutOffValue, ''),
    COALESCE((SELECT r.RequestNum
                FROM laboratory.tbLabRequest r
                JOIN laboratory.tbLabRequestExam e ON e.RequestNum = r.RequestNum
               WHERE r.RefNum = s.orderRef
                 AND e.ExamId = btrim(s.ItemID)
               ORDER BY r.RequestDate DESC, r.RequestNum COLLATE "C" DESC
               LIMIT 1), ''),
    s.runs::integer
FROM sampleRows s
LEFT JOIN laboratory.tbLabExam exam ON exam.ExamId = btrim(s.ItemID)
LEFT JOIN laboratory.tbLabInstrument instrument ON instrument.InstrumentID = s.InstrumentID
WHERE s.runFromLast = 1
ORDER BY s.ResultDate, s.DLResultID
$$;

------------------------------------------------------------------------
-- Requested exams and recorded results
------------------------------------------------------------------------

-- The recorded results of a request in the order of the entry grid.
DROP FUNCTION IF EXISTS laboratory.Lab_GetResultWithCutOff(text);
CREATE FUNCTION laboratory.Lab_GetResultWithCutOff(in_request_num text)
RETURNS TABLE (
    ItemID text, ExamName text, PatientValue text, CutOffValue text, result text, RequestNum text,
    Unit text, Remarks text, RowNumber integer, AccessionNum text, DateSubmitted text, LRALogged text,
    Flag text)
LANGUAGE sql STABLE
AS $$
SELECT
    c.ItemID,
    c.ExamName,
    c.PatientValue,
    c.CutOffValue,
    c.result,
    c.RequestNum,
    COALESCE(exam.Unit, ''),
    c.Remarks,
    c.RowNumber,
    c.AccessionNum,
    to_char(c.DateSubmitted, 'YYYY-MM-DD HH24:MI:SS'),
    to_char(c.LRALogged, 'YYYY-MM-DD HH24:MI:SS'),
    -- The analyser's flag of the item: its latest download under the
    -- request's order (RefNum); an empty text when none carries one.
    COALESCE((SELECT d.Flag
                FROM laboratory.tbLabInstrumentDLResult d
                JOIN laboratory.tbLabRequest q ON q.RequestNum = c.RequestNum
               WHERE d.RefNum = q.RefNum
                 AND btrim(d.ItemID) = c.ItemID
               ORDER BY d.ResultDate DESC, d.DLResultID DESC
               LIMIT 1), '')
FROM laboratory.tbLabResultCutOff c
LEFT JOIN laboratory.tbLabExam exam ON exam.ExamId = c.ItemID
WHERE c.RequestNum = btrim(in_request_num)
ORDER BY c.RowNumber
$$;

-- The exams requested, in the form's order. The host's entry mode is
-- accepted for every mode: each form lists all exams of its request.
DROP FUNCTION IF EXISTS laboratory.Lab_FormMaker_FillExams(text, text);
CREATE FUNCTION laboratory.Lab_FormMaker_FillExams(in_request_num text, in_entry_mode text)
RETURNS TABLE (ExamId text, Exam text, "Lab#" text, Unit text, CutOffValue text)
LANGUAGE sql STABLE
AS $$
SELECT
    e.ExamId,
    COALESCE(exam.ExamName, e.ExamId),
    e.RequestNum,
    COALESCE(exam.Unit, ''),
    COALESCE(exam.CutOffValue, '')
FROM laboratory.tbLabRequestExam e
LEFT JOIN laboratory.tbLabExam exam ON exam.ExamId = e.ExamId
WHERE e.RequestNum = btrim(in_request_num)
ORDER BY e.SortOrder, exam.SortOrder NULLS FIRST, e.ExamId COLLATE "C"
$$;

------------------------------------------------------------------------
-- Saving results
------------------------------------------------------------------------

-- Takes a request into the logbook: request number, remarks, employee,
-- date-time submitted, LRA date-time, accession number. A request is logged
-- once: a second call for it (the request number written with blanks, say)
-- adds nothing, also when two sessions save it at the same time. A blank
-- request number (an empty grid row) logs nothing.
DROP FUNCTION IF EXISTS laboratory.Lab_ResultEntryDLL_SaveToLogbook(text, text, text, timestamp, timestamp, text);
CREATE FUNCTION laboratory.Lab_ResultEntryDLL_SaveToLogbook(
    in_request_num text, in_remarks text, in_employee_code text, in_submitted timestamp,
    in_lra_logged timestamp, in_accession_num text)
RETURNS void
LANGUAGE sql VOLATILE
AS $$
-- The second of two concurrent saves waits here until the first ends, then
-- sees its row.
SELECT pg_advisory_xact_lock(hashtextextended('laboratory.tbLabLogbook ' || btrim(in_request_num), 0))
 WHERE btrim(COALESCE(in_request_num, '')) <> '';

INSERT INTO laboratory.tbLabLogbook (RequestNum, Remarks, EmployeeCode, DateSubmitted, LRALogged, AccessionNum)
SELECT btrim(in_request_num),
       COALESCE(in_remarks, ''),
       in_employee_code,
       date_trunc('second', in_submitted),
       date_trunc('second', in_lra_logged),
       in_accession_num
 WHERE btrim(COALESCE(in_request_num, '')) <> ''
   AND NOT EXISTS (SELECT 1 FROM laboratory.tbLabLogbook l WHERE l.RequestNum = btrim(in_request_num));
$$;

-- Saves one row of a cut-off form: accession number, date-time submitted,
-- LRA date-time, request number, item identifier, form type, exam name,
-- patient's value, cut-off value, result, remarks, grid row number.
-- The row is keyed by request and row number, so a second save of the same
-- grid replaces its rows. A row without an item identifier is an empty grid
-- row: it removes what that row number held and stores nothing.
DROP FUNCTION IF EXISTS laboratory.Lab_SaveWithCutOff(text, timestamp, timestamp, text, text, text, text, text,
                                                      text, text, text, text);
CREATE FUNCTION laboratory.Lab_SaveWithCutOff(
    in_accession_num text, in_submitted timestamp, in_lra_logged timestamp, in_request_num text,
    in_item_id text, in_form_type text, in_exam_name text, in_patient_value text, in_cut_off_value text,
    in_result text, in_remarks text, in_row_number text)
RETURNS void
LANGUAGE sql VOLATILE
AS $$
-- The request is under a result-entry save, so that the change trail knows
-- its changes for the save's own (the hematology update writes the employee
-- on and clears the mark).
INSERT INTO laboratory.tbLabResultSaveMark (RequestNum, SessionKey)
SELECT btrim(in_request_num), pg_backend_pid()
 WHERE btrim(COALESCE(in_request_num, '')) <> ''
ON CONFLICT DO NOTHING;

DELETE FROM laboratory.tbLabResultCutOff
 WHERE RequestNum = btrim(in_request_num)
   AND RowNumber = laboratory.tessaly_leading_integer(in_row_number)
   AND btrim(COALESCE(in_item_id, '')) = '';

INSERT INTO laboratory.tbLabResultCutOff (RequestNum, RowNumber, ItemID, FormType, ExamName, PatientValue,
                                          CutOffValue, result, Remarks, AccessionNum, DateSubmitted, LRALogged,
                                          DateSaved)
SELECT btrim(in_request_num),
       laboratory.tessaly_leading_integer(in_row_number)::integer,
       btrim(in_item_id),
       in_form_type, in_exam_name, in_patient_value, in_cut_off_value, in_result, in_remarks, in_accession_num,
       date_trunc('second', in_submitted),
       date_trunc('second', in_lra_logged),
       date_trunc('second', localtimestamp)
 WHERE btrim(COALESCE(in_request_num, '')) <> ''
   AND btrim(COALESCE(in_item_id, '')) <> ''
ON CONFLICT (RequestNum, RowNumber) DO UPDATE SET
    ItemID = EXCLUDED.ItemID,
    FormType = EXCLUDED.FormType,
    ExamName = EXCLUDED.ExamName,
    PatientValue = EXCLUDED.PatientValue,
    CutOffValue = EXCLUDED.CutOffValue,
    result = EXCLUDED.result,
    Remarks = EXCLUDED.Remarks,
    AccessionNum = EXCLUDED.AccessionNum,
    DateSubmitted = EXCLUDED.DateSubmitted,
    LRALogged = EXCLUDED.LRALogged,
    DateSaved = EXCLUDED.DateSaved;
$$;

-- Keeps one value typed by hand on a short form: request number, item
-- identifier, exam name, the value, grid row number, employee. Keyed by
-- request and item, so the next typed save replaces it; an empty value is
-- kept as empty (the user cleared it). A row without a request number or
-- item identifier is an empty grid row and stores nothing.
DROP FUNCTION IF EXISTS laboratory.Lab_SaveShortFormResult(text, text, text, text, text, text);
CREATE FUNCTION laboratory.Lab_SaveShortFormResult(
    in_request_num text, in_item_id text, in_exam_name text, in_value text, in_row_number text,
    in_employee_code text)
RETURNS void
LANGUAGE sql VOLATILE
AS $$
INSERT INTO laboratory.tbLabResultShortForm (RequestNum, ItemID, RowNumber, ExamName, PatientValue, EmployeeCode,
                                             DateSaved)
SELECT btrim(in_request_num),
       btrim(in_item_id),
       laboratory.tessaly_leading_integer(in_row_number)::integer,
       in_exam_name,
       COALESCE(in_value, ''),
       in_employee_code,
       date_trunc('second', localtimestamp)
 WHERE btrim(COALESCE(in_request_num, '')) <> ''
   AND btrim(COALESCE(in_item_id, '')) <> ''
ON CONFLICT (RequestNum, ItemID) DO UPDATE SET
    RowNumber = EXCLUDED.RowNumber,
    ExamName = EXCLUDED.ExamName,
    PatientValue = EXCLUDED.PatientValue,
    EmployeeCode = EXCLUDED.EmployeeCode,
    DateSaved = EXCLUDED.DateSaved;
$$;

-- Gives the reason why the result entry's employee amends the verified
-- results of a request: request number, reason. The save calls it before
-- each cut-off save of the request; the reason goes on the session's save
-- mark of the request, the change trigger copies it onto every change made
-- under the mark, and the mark goes when the save commits. A blank reason
-- gives none. A mark that holds the same reason already is left alone, so
-- that a save of many rows piles up no versions of it.
DROP FUNCTION IF EXISTS laboratory.Lab_SetAmendmentReason(text, text);
CREATE FUNCTION laboratory.Lab_SetAmendmentReason(in_request_num text, in_reason text)
RETURNS void
LANGUAGE sql VOLATILE
AS $$
INSERT INTO laboratory.tbLabResultSaveMark AS m (RequestNum, SessionKey, Reason)
SELECT btrim(in_request_num), pg_backend_pid(), NULLIF(btrim(COALESCE(in_reason, '')), '')
 WHERE btrim(COALESCE(in_request_num, '')) <> ''
ON CONFLICT (RequestNum, SessionKey) DO UPDATE SET Reason = EXCLUDED.Reason
 WHERE m.Reason IS DISTINCT FROM EXCLUDED.Reason;
$$;

-- Marks the downloaded hematology runs of a sample as used by a request:
-- status ("2": used by a save), sample number, request number, employee,
-- result date "MM/DD/YYYY", analyser (a LIKE pattern). A later save of
-- another request on the same sample takes the mark over.
DROP FUNCTION IF EXISTS laboratory.Lab_UpdateDLHemaResult(text, text, text, text, text, text);
CREATE FUNCTION laboratory.Lab_UpdateDLHemaResult(
    in_status text, in_sample_num text, in_request_num text, in_employee_code text, in_result_date text,
    in_instrument text)
RETURNS void
LANGUAGE sql VOLATILE
AS $$
-- A save calls this once per row with the same arguments: a run that holds
-- the mark already (the same transaction stamps the same time) is left
-- alone, so that the save does not pile up a version of the run per row.
UPDATE laboratory.tbLabInstrumentDLHemaResult h
   SET RequestNum = p.request,
       EmployeeCode = in_employee_code,
       Status = in_status,
       DateUsed = date_trunc('second', localtimestamp)
  FROM (SELECT btrim(COALESCE(in_sample_num, '')) AS sample,
               btrim(COALESCE(in_request_num, '')) AS request,
               btrim(COALESCE(in_instrument, '')) AS instrument,
               laboratory.tessaly_result_day(in_result_date) AS day) p
 WHERE p.sample <> '' AND p.request <> '' AND p.day IS NOT NULL
   AND h.SampleNum = p.sample
   AND h.Resultdate >= p.day AND h.Resultdate < p.day + 1
   AND laboratory.tessaly_ascii_lower(h.InstrumentID) LIKE laboratory.tessaly_ascii_lower(p.instrument) ESCAPE ''
   AND (h.RequestNum IS DISTINCT FROM p.request OR h.EmployeeCode IS DISTINCT FROM in_employee_code
        OR h.Status IS DISTINCT FROM in_status OR h.DateUsed IS DISTINCT FROM date_trunc('second', localtimestamp));

-- The save's employee goes onto the changes its cut-off saves made since
-- the last stamp: the change trigger keeps the first of them for this
-- transaction, so only the new changes are read, through the key.
UPDATE laboratory.tbLabResultChange
   SET EmployeeCode = in_employee_code
 WHERE ChangeID >= NULLIF(current_setting('tessaly.first_unstamped_change', true), '')::integer
   AND RequestNum = btrim(COALESCE(in_request_num, ''))
   AND InSave = 1
   AND EmployeeCode IS NULL;

SELECT set_config('tessaly.first_unstamped_change', '', true);
$$;

------------------------------------------------------------------------
-- Verification
------------------------------------------------------------------------

-- Records who verified a request's results and when (local time): request
-- number, the user at the keyboard, the supervisor.
DROP FUNCTION IF EXISTS laboratory.LAB_Save_VerifyResults(text, text, text);
CREATE FUNCTION laboratory.LAB_Save_VerifyResults(in_request_num text, in_employee_code text, in_supervisor_id text)
RETURNS void
LANGUAGE sql VOLATILE
AS $$
INSERT INTO laboratory.tbLabResultVerification (RequestNum, EmployeeCode, SupervisorId, DateVerified)
SELECT btrim(in_request_num), in_employee_code, in_supervisor_id, date_trunc('second', localtimestamp)
 WHERE btrim(COALESCE(in_request_num, '')) <> '';
$$;

------------------------------------------------------------------------
-- Sample search
------------------------------------------------------------------------

-- The samples an analyser downloaded on a result date, for the sample
-- search: "0", result date, analyser (a LIKE pattern), search text. Both
-- hematology runs and immunoassay results count, so every sample listed has
-- results to look up. An empty search text lists all of them; otherwise the
-- text, taken literally (its % and _ are no wildcards), must occur in the
-- sample number or the patient name, case ignored for ASCII letters.
DROP FUNCTION IF EXISTS laboratory.sp_InstrumentGetHemaSampleNum(text, text, text, text);
CREATE FUNCTION laboratory.sp_InstrumentGetHemaSampleNum(
    in_mode text, in_result_date text, in_instrument text, in_search text)
RETURNS TABLE (SampleNum text, PatientName text, ResultDate text, RefNum text, Results bigint, Source text)
LANGUAGE sql STABLE
AS $$
WITH p AS (
    SELECT btrim(COALESCE(in_instrument, '')) AS instrument,
           btrim(COALESCE(in_search, '')) AS search,
           '%' || replace(replace(replace(btrim(COALESCE(in_search, '')), '\', '\\'), '%', '\%'), '_', '\_')
               || '%' AS pattern,
           laboratory.tessaly_result_day(in_result_date) AS day
),
downloaded AS (
    SELECT h.SampleNum, COALESCE(h.PatientName, '') AS PatientName, h.Resultdate AS ResultDate,
           COALESCE(h.refnum, '') AS RefNum, 'HEMATOLOGY' AS Source
      FROM laboratory.tbLabInstrumentDLHemaResult h, p
     WHERE h.Resultdate >= p.day AND h.Resultdate < p.day + 1
       AND laboratory.tessaly_ascii_lower(h.InstrumentID) LIKE laboratory.tessaly_ascii_lower(p.instrument) ESCAPE ''
    UNION ALL
    SELECT d.SampleNum, COALESCE(d.PatientName, ''), d.ResultDate,
           COALESCE(d.RefNum, ''), 'IMMUNOASSAY'
      FROM laboratory.tbLabInstrumentDLResult d, p
     WHERE d.ResultDate >= p.day AND d.ResultDate < p.day + 1
       AND laboratory.tessaly_ascii_lower(d.InstrumentID) LIKE laboratory.tessaly_ascii_lower(p.instrument) ESCAPE ''
)
SELECT
    d.SampleNum,
    d.PatientName,
    to_char(min(d.ResultDate), 'YYYY-MM-DD HH24:MI:SS'),
    max(d.RefNum COLLATE "C"),
    count(*),
    string_agg(DISTINCT d.Source, ',' ORDER BY d.Source)
FROM downloaded d, p
WHERE p.search = ''
   OR laboratory.tessaly_ascii_lower(d.SampleNum) LIKE laboratory.tessaly_ascii_lower(p.pattern) ESCAPE '\'
   OR laboratory.tessaly_ascii_lower(d.PatientName) LIKE laboratory.tessaly_ascii_lower(p.pattern) ESCAPE '\'
GROUP BY d.SampleNum, d.PatientName
ORDER BY laboratory.tessaly_leading_integer(d.SampleNum), d.SampleNum COLLATE "C", d.PatientName COLLATE "C"
$$;

------------------------------------------------------------------------
-- Result reports
------------------------------------------------------------------------

-- Both take the report's request number and its mode value ("2" for the
-- cut-off report, the entry mode for the short form), and give one row per
-- result line with the request's header repeated on every row, so that a
-- report needs no second query.

-- Cut-off report: the saved rows in grid order, with who verified them.
DROP FUNCTION IF EXISTS laboratory.Lab_Report_WithCutOff(text, text);
CREATE FUNCTION laboratory.Lab_Report_WithCutOff(in_request_num text, in_report_mode text)
RETURNS TABLE (
    RequestNum text, PatientName text, HospNum text, Sex text, BirthDate text, Ward text, RoomId text,
    Doctor text, RequestDate text, RequestExam text, LabSection text, Specimen text, RowNumber integer,
    ItemID text, ExamName text, PatientValue text, CutOffValue text, result text, Unit text, Remarks text,
    AccessionNum text, DateSubmitted text, LRALogged text, VerifiedBy text, Supervisor text,
    DateVerified text, ReportMode text, Flag text, Amended text, PriorValue text, PriorResult text,
    SavedBy text, CriticalMeans text, CriticalCalledName text, CriticalTimeCalled text,
    CriticalReadBack text, CriticalCalledBy text)
LANGUAGE sql STABLE
AS $$
WITH lastVerification AS (
    SELECT v.RequestNum, v.EmployeeCode, v.SupervisorId, v.DateVerified
      FROM laboratory.tbLabResultVerification v
     WHERE v.RequestNum = btrim(in_request_num)
     ORDER BY v.DateVerified DESC, v.VerificationID DESC
     LIMIT 1
),
-- A change that cleared a verification amends the request; each row then
-- shows beside its value the one it held when the last such change came.
amendment AS (
    SELECT max(k.ChangeID) AS LastClear
      FROM laboratory.tbLabResultChange k
     WHERE k.RequestNum = btrim(in_request_num) AND k.WasVerified = 1
    HAVING max(k.ChangeID) IS NOT NULL
)
SELECT
    r.RequestNum,
    COALESCE(p.LastName || ', ' || p.FirstName
             || CASE WHEN COALESCE(p.MiddleName, '') = '' THEN '' ELSE ' ' || p.MiddleName END,
             ''),
    COALESCE(r.HospNum, ''),
    COALESCE(p.Sex, ''),
    COALESCE(to_char(p.BirthDate, 'YYYY-MM-DD'), ''),
    COALESCE(r.Ward, ''),
    COALESCE(r.RoomId, ''),
    COALESCE(doctor.Name, ''),
    to_char(r.RequestDate, 'YYYY-MM-DD HH24:MI:SS'),
    COALESCE(r.ExamName, ''),
    COALESCE(section.LabSection, ''),
    COALESCE(specimen.Specimen, ''),
    c.RowNumber,
    c.ItemID,
    -- A row saved without its name (an analyser identifier with blanks
    -- around it finds none in the grid) still shows the name in the catalogue.
    COALESCE(NULLIF(c.ExamName, ''), exam.ExamName, ''),
    COALESCE(c.PatientValue, ''),
    COALESCE(c.CutOffValue, ''),
    COALESCE(c.result, ''),
    COALESCE(exam.Unit, ''),
    COALESCE(c.Remarks, ''),
    COALESCE(c.AccessionNum, ''),
    COALESCE(to_char(c.DateSubmitted, 'YYYY-MM-DD HH24:MI:SS'), ''),
    COALESCE(to_char(c.LRALogged, 'YYYY-MM-DD HH24:MI:SS'), ''),
    COALESCE(verifier.Name, v.EmployeeCode, ''),
    COALESCE(NULLIF(btrim(supervisor.Name), ''), ''),
    COALESCE(to_char(v.DateVerified, 'YYYY-MM-DD HH24:MI:SS'), ''),
    COALESCE(in_report_mode, ''),
    -- The analyser's flag of the item: its latest download under the
    -- request's order (RefNum); an empty text when none carries one.
    COALESCE((SELECT d.Flag
                FROM laboratory.tbLabInstrumentDLResult d
                JOIN laboratory.tbLabRequest q ON q.RequestNum = c.RequestNum
               WHERE d.RefNum = q.RefNum
                 AND btrim(d.ItemID) = c.ItemID
               ORDER BY d.ResultDate DESC, d.DLResultID DESC
               LIMIT 1), ''),
    CASE WHEN a.LastClear IS NULL THEN '' ELSE 'AMENDED' END,
    CASE WHEN prior.OldValue IS DISTINCT FROM c.PatientValue THEN COALESCE(prior.OldValue, '') ELSE '' END,
    CASE WHEN prior.OldResult IS DISTINCT FROM c.result THEN COALESCE(prior.OldResult, '') ELSE '' END,
    -- The medical technologist: the employee of the request's logbook entry,
    -- by name (by code when the laboratory's employees do not know it).
    COALESCE((SELECT COALESCE(NULLIF(btrim(n.Name), ''), btrim(lb.EmployeeCode))
                FROM laboratory.tbLabLogbook lb
                LEFT JOIN laboratory.tbLabPersonnel n ON n.PersonnelID = btrim(lb.EmployeeCode)
               WHERE lb.RequestNum = r.RequestNum
               ORDER BY lb.LogbookID
               LIMIT 1), ''),
    -- The recorded call of a critical value: the latest completed record of
    -- the row's item and value; empty texts when there is none.
    COALESCE(cc.Means, ''),
    COALESCE(cc.CalledName, ''),
    COALESCE(to_char(cc.DateCalled, 'HH24:MI'), ''),
    COALESCE(cc.ReadBack, ''),
    COALESCE(NULLIF(btrim(caller.Name), ''), cc.RecordedBy, '')
FROM laboratory.tbLabResultCutOff c
JOIN laboratory.tbLabRequest r ON r.RequestNum = c.RequestNum
LEFT JOIN patient_data.tbPatient p ON p.HospNum = r.HospNum
LEFT JOIN laboratory.tbLabPersonnel doctor ON doctor.PersonnelID = r.DoctorID
LEFT JOIN laboratory.tbLabSection section ON section.SectionID = r.SectionID
LEFT JOIN laboratory.tbLabSpecimen specimen ON specimen.SpecimenId = r.SpecimenId
LEFT JOIN laboratory.tbLabExam exam ON exam.ExamId = c.ItemID
LEFT JOIN lastVerification v ON v.RequestNum = r.RequestNum
LEFT JOIN laboratory.tbLabPersonnel verifier ON verifier.PersonnelID = v.EmployeeCode
-- Who verified: the supervisor the verification names, else the employee who
-- recorded it; only by name, never by code.
LEFT JOIN laboratory.tbLabPersonnel supervisor
       ON supervisor.PersonnelID = COALESCE(NULLIF(btrim(v.SupervisorId), ''), btrim(v.EmployeeCode))
LEFT JOIN amendment a ON true
LEFT JOIN laboratory.tbLabResultChange prior ON prior.ChangeID = (
    SELECT min(q.ChangeID) FROM laboratory.tbLabResultChange q
     WHERE q.RequestNum = c.RequestNum AND q.RowNumber = c.RowNumber AND q.ChangeID >= a.LastClear)
LEFT JOIN laboratory.tbLabCriticalCall cc
       ON cc.RequestNum = c.RequestNum AND cc.ItemID = c.ItemID AND cc.PatientValue = c.PatientValue
      AND cc.CallID = (
    SELECT max(k.CallID) FROM laboratory.tbLabCriticalCall k
     WHERE k.RequestNum = c.RequestNum AND k.ItemID = c.ItemID AND k.PatientValue = c.PatientValue
       AND k.DateRecorded IS NOT NULL)
LEFT JOIN laboratory.tbLabPersonnel caller ON caller.PersonnelID = btrim(cc.RecordedBy)
WHERE c.RequestNum = btrim(in_request_num)
ORDER BY c.RowNumber
$$;

-- Short-form report: the requested exams in form order. A short form saves
-- no result rows; its values are the analyser results of the sample that
-- the request's save marked as used (the latest marked hematology run gives
-- analyser, sample and day; the latest run of each item on it gives the
-- value), or the values typed by hand (tbLabResultShortForm) when the
-- request's last typed save came no earlier than that mark; EnteredByHand
-- is then 'Y' on every row, and a typed value carries no analyser flag.
-- Remarks and accession number come from the logbook, the verifier as in
-- the cut-off report.
DROP FUNCTION IF EXISTS laboratory.Lab_Report_ShortForm(text, text);
CREATE FUNCTION laboratory.Lab_Report_ShortForm(in_request_num text, in_report_mode text)
RETURNS TABLE (
    RequestNum text, PatientName text, HospNum text, Sex text, BirthDate text, Ward text, RoomId text,
    Doctor text, RequestDate text, RequestExam text, LabSection text, Specimen text, RowNumber integer,
    ItemID text, ExamName text, Value text, Unit text, Flag text, NormalValue text, Remarks text,
    AccessionNum text, DateSubmitted text, LRALogged text, VerifiedBy text, Supervisor text,
    DateVerified text, ReportMode text, SavedBy text, EnteredByHand text)
LANGUAGE sql STABLE
AS $$
WITH usedRun AS (
    SELECT h.InstrumentID, h.SampleNum, h.Resultdate::date AS day, h.DateUsed
      FROM laboratory.tbLabInstrumentDLHemaResult h
     WHERE h.RequestNum = btrim(in_request_num)
     ORDER BY h.DateUsed DESC NULLS LAST, h.DLHemaResultID DESC
     LIMIT 1
),
handEntry AS (
    SELECT 1 AS typed
      FROM (SELECT max(t.DateSaved) AS savedAt
              FROM laboratory.tbLabResultShortForm t
             WHERE t.RequestNum = btrim(in_request_num)) ts
     WHERE ts.savedAt IS NOT NULL
       AND NOT EXISTS (SELECT 1 FROM usedRun u WHERE u.DateUsed > ts.savedAt)
),
sampleResults AS (
    SELECT btrim(d.ItemID) AS ItemID, d.result, d.Unit, d.Flag,
           row_number() OVER (PARTITION BY btrim(d.ItemID)
                              ORDER BY d.ResultDate DESC, d.DLResultID DESC) AS runFromLast
      FROM laboratory.tbLabInstrumentDLResult d, usedRun u
     WHERE d.InstrumentID = u.InstrumentID
       AND d.SampleNum = u.SampleNum
       AND d.ResultDate >= u.day AND d.ResultDate < u.day + 1
),
firstLog AS (
    SELECT l.RequestNum, l.Remarks, l.AccessionNum, l.DateSubmitted, l.LRALogged
      FROM laboratory.tbLabLogbook l
     WHERE l.RequestNum = btrim(in_request_num)
     ORDER BY l.LogbookID
     LIMIT 1
),
lastVerification AS (
    SELECT v.RequestNum, v.EmployeeCode, v.SupervisorId, v.DateVerified
      FROM laboratory.tbLabResultVerification v
     WHERE v.RequestNum = btrim(in_request_num)
     ORDER BY v.DateVerified DESC, v.VerificationID DESC
     LIMIT 1
),
lines AS (
    SELECT
        r.RequestNum,
        COALESCE(p.LastName || ', ' || p.FirstName
                 || CASE WHEN COALESCE(p.MiddleName, '') = '' THEN '' ELSE ' ' || p.MiddleName END,
                 '') AS PatientName,
        COALESCE(r.HospNum, '') AS HospNum,
        COALESCE(p.Sex, '') AS Sex,
        COALESCE(to_char(p.BirthDate, 'YYYY-MM-DD'), '') AS BirthDate,
        COALESCE(r.Ward, '') AS Ward,
        COALESCE(r.RoomId, '') AS RoomId,
        COALESCE(doctor.Name, '') AS Doctor,
        to_char(r.RequestDate, 'YYYY-MM-DD HH24:MI:SS') AS RequestDate,
        COALESCE(r.ExamName, '') AS RequestExam,
        COALESCE(section.LabSection, '') AS LabSection,
        COALESCE(specimen.Specimen, '') AS Specimen,
        row_number() OVER (ORDER BY e.SortOrder, exam.SortOrder NULLS FIRST, e.ExamId COLLATE "C")::integer
            AS RowNumber,
        e.ExamId AS ItemID,
        COALESCE(exam.ExamName, e.ExamId) AS ExamName,
        CASE WHEN hand.typed IS NULL THEN COALESCE(s.result, '') ELSE COALESCE(t.PatientValue, '') END AS Value,
        COALESCE(CASE WHEN hand.typed IS NULL THEN NULLIF(s.Unit, '') END, exam.Unit, '') AS Unit,
        CASE WHEN hand.typed IS NULL THEN COALESCE(s.Flag, '') ELSE '' END AS Flag,
        COALESCE(exam.NormalValue, '') AS NormalValue,
        COALESCE(l.Remarks, '') AS Remarks,
        COALESCE(l.AccessionNum, '') AS AccessionNum,
        COALESCE(to_char(l.DateSubmitted, 'YYYY-MM-DD HH24:MI:SS'), '') AS DateSubmitted,
        COALESCE(to_char(l.LRALogged, 'YYYY-MM-DD HH24:MI:SS'), '') AS LRALogged,
        COALESCE(verifier.Name, v.EmployeeCode, '') AS VerifiedBy,
        COALESCE(NULLIF(btrim(supervisor.Name), ''), '') AS Supervisor,
        COALESCE(to_char(v.DateVerified, 'YYYY-MM-DD HH24:MI:SS'), '') AS DateVerified,
        COALESCE(in_report_mode, '') AS ReportMode,
        -- The medical technologist: the employee of the request's logbook entry,
        -- by name (by code when the laboratory's employees do not know it).
        COALESCE((SELECT COALESCE(NULLIF(btrim(n.Name), ''), btrim(lb.EmployeeCode))
                    FROM laboratory.tbLabLogbook lb
                    LEFT JOIN laboratory.tbLabPersonnel n ON n.PersonnelID = btrim(lb.EmployeeCode)
                   WHERE lb.RequestNum = r.RequestNum
                   ORDER BY lb.LogbookID
                   LIMIT 1), '') AS SavedBy,
        CASE WHEN hand.typed IS NULL THEN '' ELSE 'Y' END AS EnteredByHand
    FROM laboratory.tbLabRequestExam e
    JOIN laboratory.tbLabRequest r ON r.RequestNum = e.RequestNum
    LEFT JOIN laboratory.tbLabExam exam ON exam.ExamId = e.ExamId
    LEFT JOIN sampleResults s ON s.ItemID = e.ExamId AND s.runFromLast = 1
    LEFT JOIN handEntry hand ON true
    LEFT JOIN laboratory.tbLabResultShortForm t ON t.RequestNum = r.RequestNum AND t.ItemID = e.ExamId
    LEFT JOIN firstLog l ON l.RequestNum = r.RequestNum
    LEFT JOIN patient_data.tbPatient p ON p.HospNum = r.HospNum
    LEFT JOIN laboratory.tbLabPersonnel doctor ON doctor.PersonnelID = r.DoctorID
    LEFT JOIN laboratory.tbLabSection section ON section.SectionID = r.SectionID
    LEFT JOIN laboratory.tbLabSpecimen specimen ON specimen.SpecimenId = r.SpecimenId
    LEFT JOIN lastVerification v ON v.RequestNum = r.RequestNum
    LEFT JOIN laboratory.tbLabPersonnel verifier ON verifier.PersonnelID = v.EmployeeCode
    -- Who verified: the supervisor the verification names, else the employee who
    -- recorded it; only by name, never by code.
    LEFT JOIN laboratory.tbLabPersonnel supervisor
           ON supervisor.PersonnelID = COALESCE(NULLIF(btrim(v.SupervisorId), ''), btrim(v.EmployeeCode))
    WHERE e.RequestNum = btrim(in_request_num)
)
SELECT * FROM lines ORDER BY RowNumber
$$;
