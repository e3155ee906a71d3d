-- The laboratory's procedures. Each row is one statement of a procedure,
-- run in step order with the call's values bound as ?1..?N (a value the
-- call does not give is NULL); the rows of the last statement that
-- returns rows are the procedure's result.
--
-- Every value arrives as text. Dates of the result entry arrive as
-- "MM/dd/yyyy"; each body turns them into the stored ISO form once, in its
-- first common table expression, and also accepts an ISO date. An empty or
-- unreadable date reads as NULL and matches nothing. Date-times of the save
-- arrive as ISO texts and are stored in the normal form
-- "yyyy-MM-dd HH:mm:ss"; a text SQLite cannot read is stored as sent.
--
-- Request numbers, sample numbers and analyser identities are compared
-- without surrounding blanks.
--
-- Re-running this file replaces every procedure.

DELETE FROM tessaly_procedure;

-- The patient and request context: exactly 36 columns, in the order the
-- component reads them, none of them NULL. ResultVerified is 1 once the
-- request has a verification, else 0.
INSERT INTO tessaly_procedure(name, step, body) VALUES ('Lab_Get_PatientInformation', 1, '
SELECT
    COALESCE(r.HospNum, '''') AS HospNum,
    COALESCE(p.IDNum, '''') AS IDNum,
    COALESCE(p.LastName || '', '' || p.FirstName
             || CASE WHEN COALESCE(p.MiddleName, '''') = '''' THEN '''' ELSE '' '' || p.MiddleName END,
             '''') AS PatientName,
    COALESCE(p.Sex, '''') AS Sex,
    CASE WHEN date(p.BirthDate) IS NULL OR date(r.RequestDate) IS NULL THEN ''''
         ELSE CAST(CAST(strftime(''%Y'', r.RequestDate) AS INTEGER)
                   - CAST(strftime(''%Y'', p.BirthDate) AS INTEGER)
                   - (strftime(''%m-%d'', r.RequestDate) < strftime(''%m-%d'', p.BirthDate))
              AS TEXT)
    END AS Age,
    COALESCE(p.CivilStatus, '''') AS CivilStatus,
    COALESCE(r.RoomId, '''') AS RoomId,
    COALESCE(r.Class, '''') AS Class,
    COALESCE(r.Ward, '''') AS Ward,
    COALESCE(strftime(''%Y-%m-%d %H:%M:%S'', r.RequestDate), r.RequestDate) AS RequestDate,
    COALESCE(doctor.Name, '''') AS Doctor,
    COALESCE(r.Rush, '''') AS Rush,
    COALESCE(r.RefNum, '''') AS RefNum,
    COALESCE(r.Transplant, '''') AS Transplant,
    COALESCE(r.Dialysis, '''') AS Dialysis,
    COALESCE(r.OrNum, '''') AS OrNum,
    COALESCE(r.ExamName, '''') AS ExamName,
    COALESCE(section.LabSection, '''') AS LabSection,
    COALESCE(r.SectionID, '''') AS SectionID,
    COALESCE(r.code, '''') AS code,
    COALESCE(r.FormType, '''') AS FormType,
    COALESCE(r.ValueType, '''') AS ValueType,
    COALESCE(pathologist.Name, '''') AS Pathologist,
    COALESCE(r.SpecimenId, '''') AS SpecimenId,
    COALESCE(specimen.Specimen, '''') AS Specimen,
    COALESCE(reader.Name, '''') AS Reader,
    COALESCE(r.ReaderID, '''') AS ReaderID,
    COALESCE(physician.Name, '''') AS Physician,
    COALESCE(r.PhysicianID, '''') AS PhysicianID,
    COALESCE(r.SupExamID, '''') AS SupExamID,
    COALESCE(supexam.ExamName, '''') AS SupExam,
    COALESCE(r.ResidentId, '''') AS ResidentId,
    COALESCE(resident.Name, '''') AS Resident,
    EXISTS (SELECT 1 FROM tbLabResultVerification v WHERE v.RequestNum = r.RequestNum) AS ResultVerified,
    COALESCE(p.BloodType, '''') AS BloodType,
    COALESCE(p.BirthDate, '''') AS BirthDate
FROM tbLabRequest r
LEFT JOIN patient_data.tbPatient p ON p.HospNum = r.HospNum
LEFT JOIN tbLabPersonnel doctor ON doctor.PersonnelID = r.DoctorID
LEFT JOIN tbLabPersonnel pathologist ON pathologist.PersonnelID = r.PathologistID
LEFT JOIN tbLabPersonnel reader ON reader.PersonnelID = r.ReaderID
LEFT JOIN tbLabPersonnel physician ON physician.PersonnelID = r.PhysicianID
LEFT JOIN tbLabPersonnel resident ON resident.PersonnelID = r.ResidentId
LEFT JOIN tbLabSection section ON section.SectionID = r.SectionID
LEFT JOIN tbLabSpecimen specimen ON specimen.SpecimenId = r.SpecimenId
LEFT JOIN tbLabExam supexam ON supexam.ExamId = r.SupExamID
WHERE r.RequestNum = trim(?1)
');

-- The immunoassay results an analyser downloaded for one sample on one
-- result date: ?1 mode, ?2 result date, ?3 analyser (a LIKE pattern, as the
-- analyser setting may hold one), ?4 sample number, ?5 patient name,
-- ?6 RefNum of the request.
--
-- Modes "1" (the lookup), "3" (the window''s first fill) and "4" (one
-- item''s result for the take-over) all return the same rows: the sample''s
-- latest run of each item, in run order. A rerun replaces the earlier
-- result; listing both would take the item over twice. The patient name does not narrow the rows: the analyser spells
-- names its own way, and a narrowed lookup would hide rows the user picked.
-- The RefNum only helps to find the request a row belongs to.
-- Any other mode, an empty sample number or an unreadable date returns no rows.
--
-- Columns by position: 0 the analyser''s test name, 1 result, 2 unit, 4 the
-- item identifier as sent (blanks kept), 18 cut-off value (the analyser''s
-- own, else the exam''s), 19 the request of the order that asked for the
-- item (empty when none did). The order is the row''s RefNum, else the
-- worklist''s for this sample, else ?6.
INSERT INTO tessaly_procedure(name, step, body) VALUES ('sp_InstrumentGetAxsymSample', 1, '
WITH arg AS (
    SELECT trim(COALESCE(?1, '''')) AS mode,
           trim(COALESCE(?2, '''')) AS dateText,
           trim(COALESCE(?3, '''')) AS instrument,
           trim(COALESCE(?4, '''')) AS sample,
           trim(COALESCE(?6, '''')) AS refnum
),
p AS (
    SELECT mode, instrument, sample, refnum,
           date(CASE
                    WHEN dateText GLOB ''[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]*''
                        THEN substr(dateText, 7, 4) || ''-'' || substr(dateText, 1, 2) || ''-'' || substr(dateText, 4, 2)
                    WHEN dateText GLOB ''[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*''
                        THEN substr(dateText, 1, 10)
                END) AS day
    FROM arg
),
sampleRows AS (
    SELECT dl.*,
           COALESCE(NULLIF(trim(dl.RefNum), ''''),
                    (SELECT NULLIF(trim(w.refnum), '''')
                       FROM tbLabInstrumentHemaWorkList w
                      WHERE w.SampleNumber = p.sample
                        AND w.orderdate >= p.day AND w.orderdate < date(p.day, ''+1 day'')
                        AND w.InstrumentID = dl.InstrumentID
                      ORDER BY w.WorkListID
                      LIMIT 1),
                    NULLIF(p.refnum, '''')) AS orderRef,
           row_number() OVER (PARTITION BY dl.InstrumentID, trim(dl.ItemID)
                              ORDER BY dl.ResultDate DESC, dl.DLResultID DESC) AS runFromLast,
           count(*) OVER (PARTITION BY dl.InstrumentID, trim(dl.ItemID)) AS runs
      FROM tbLabInstrumentDLResult dl, p
     WHERE p.mode IN (''1'', ''3'', ''4'')
       AND p.sample <> ''''
       AND p.day IS NOT NULL
       AND dl.SampleNum = p.sample
       AND dl.ResultDate >= p.day AND dl.ResultDate < date(p.day, ''+1 day'')
       AND dl.InstrumentID LIKE p.instrument
)
SELECT
    COALESCE(s.TestName, '''') AS TestName,
    COALESCE(s.result, '''') AS result,
    COALESCE(NULLIF(s.Unit, ''''), exam.Unit, '''') AS Unit,
    COALESCE(s.Flag, '''') AS Flag,
    s.ItemID AS ItemID,
    COALESCE(NULLIF(s.ReferenceRange, ''''), exam.NormalValue, '''') AS ReferenceRange,
    COALESCE(strftime(''%H:%M'', s.ResultDate), '''') AS ResultTime,
    s.SampleNum AS SampleNum,
    s.ResultDate AS ResultDate,
    COALESCE(s.PatientName, '''') AS PatientName,
    COALESCE(s.orderRef, '''') AS RefNum,
    s.InstrumentID AS InstrumentID,
    COALESCE(instrument.InstrumentName, '''') AS InstrumentName,
    COALESCE(s.Dilution, '''') AS Dilution,
    COALESCE(s.ReagentLot, '''') AS ReagentLot,
    COALESCE(s.Operator, '''') AS Operator,
    COALESCE(exam.ExamName, '''') AS ExamName,
    s.DLResultID AS DLResultID,
    COALESCE(NULLIF(trim(s.CutOffValue), ''''), exam.CutOffValue, '''') AS CutOffValue,
    COALESCE((SELECT r.RequestNum
                FROM tbLabRequest r
                JOIN tbLabRequestExam e ON e.RequestNum = r.RequestNum
               WHERE r.RefNum = s.orderRef
                 AND e.ExamId = trim(s.ItemID)
               ORDER BY r.RequestDate DESC, r.RequestNum DESC
               LIMIT 1), '''') AS RequestNum,
    s.runs AS Runs
FROM sampleRows s
LEFT JOIN tbLabExam exam ON exam.ExamId = trim(s.ItemID)
LEFT JOIN tbLabInstrument instrument ON instrument.InstrumentID = s.InstrumentID
WHERE s.runFromLast = 1
ORDER BY s.ResultDate, s.DLResultID
');

-- The recorded results of a request in the order of the entry grid.
INSERT INTO tessaly_procedure(name, step, body) VALUES ('Lab_GetResultWithCutOff', 1, '
SELECT
    c.ItemID AS ItemID,
    c.ExamName AS ExamName,
    c.PatientValue AS PatientValue,
    c.CutOffValue AS CutOffValue,
    c.result AS result,
    c.RequestNum AS RequestNum,
    COALESCE(exam.Unit, '''') AS Unit,
    c.Remarks AS Remarks,
    c.RowNumber AS RowNumber,
    c.AccessionNum AS AccessionNum,
    c.DateSubmitted AS DateSubmitted,
    c.LRALogged AS LRALogged,
    -- The analyser''s flag of the item: its latest download under the
    -- request''s order (RefNum); an empty text when none carries one.
    COALESCE((SELECT d.Flag
                FROM tbLabInstrumentDLResult d
                JOIN tbLabRequest q ON q.RequestNum = c.RequestNum
               WHERE d.RefNum = q.RefNum
                 AND trim(d.ItemID) = c.ItemID
               ORDER BY d.ResultDate DESC, d.DLResultID DESC
               LIMIT 1), '''') AS Flag
FROM tbLabResultCutOff c
LEFT JOIN tbLabExam exam ON exam.ExamId = c.ItemID
WHERE c.RequestNum = trim(?1)
ORDER BY c.RowNumber
');

-- The exams requested, in the form''s order. ?2, the host''s entry mode,
-- is accepted for every mode: each form lists all exams of its request.
INSERT INTO tessaly_procedure(name, step, body) VALUES ('Lab_FormMaker_FillExams', 1, '
SELECT
    e.ExamId AS ExamId,
    COALESCE(exam.ExamName, e.ExamId) AS Exam,
    e.RequestNum AS "Lab#",
    COALESCE(exam.Unit, '''') AS Unit,
    COALESCE(exam.CutOffValue, '''') AS CutOffValue
FROM tbLabRequestExam e
LEFT JOIN tbLabExam exam ON exam.ExamId = e.ExamId
WHERE e.RequestNum = trim(?1)
ORDER BY e.SortOrder, exam.SortOrder, e.ExamId
');

-- Takes a request into the logbook: ?1 request number, ?2 remarks,
-- ?3 employee, ?4 date-time submitted, ?5 LRA date-time, ?6 accession
-- number. A request is logged once: a second call for it (the request
-- number written with blanks, say) adds nothing. A blank request number (an
-- empty grid row) logs nothing.
INSERT INTO tessaly_procedure(name, step, body) VALUES ('Lab_ResultEntryDLL_SaveToLogbook', 1, '
INSERT INTO tbLabLogbook (RequestNum, Remarks, EmployeeCode, DateSubmitted, LRALogged, AccessionNum)
SELECT trim(?1),
       COALESCE(?2, ''''),
       ?3,
       COALESCE(datetime(trim(?4)), ?4),
       COALESCE(datetime(trim(?5)), ?5),
       ?6
WHERE trim(COALESCE(?1, '''')) <> ''''
  AND NOT EXISTS (SELECT 1 FROM tbLabLogbook l WHERE l.RequestNum = trim(?1))
');

-- Saves one row of a cut-off form: ?1 accession number, ?2 date-time
-- submitted, ?3 LRA date-time, ?4 request number, ?5 item identifier,
-- ?6 form type, ?7 exam name, ?8 patient''s value, ?9 cut-off value,
-- ?10 result, ?11 remarks, ?12 grid row number.
-- The row is keyed by request and row number, so a second save of the same
-- grid replaces its rows. A row without an item identifier is an empty grid
-- row: it removes what that row number held and stores nothing.
-- Step 0 marks the request as under a result-entry save, so that the change
-- trail knows its changes for the save's own (the hematology update writes
-- the employee on and clears the mark).
INSERT INTO tessaly_procedure(name, step, body) VALUES ('Lab_SaveWithCutOff', 0, '
INSERT OR IGNORE INTO tbLabResultSaveMark (RequestNum, SessionKey)
SELECT trim(?4), 0
WHERE trim(COALESCE(?4, '''')) <> ''''
');
INSERT INTO tessaly_procedure(name, step, body) VALUES ('Lab_SaveWithCutOff', 1, '
DELETE FROM tbLabResultCutOff
WHERE RequestNum = trim(?4)
  AND RowNumber = CAST(trim(?12) AS INTEGER)
  AND trim(COALESCE(?5, '''')) = ''''
');
INSERT INTO tessaly_procedure(name, step, body) VALUES ('Lab_SaveWithCutOff', 2, '
INSERT INTO tbLabResultCutOff (RequestNum, RowNumber, ItemID, FormType, ExamName, PatientValue,
                               CutOffValue, result, Remarks, AccessionNum, DateSubmitted, LRALogged,
                               DateSaved)
SELECT trim(?4),
       CAST(trim(?12) AS INTEGER),
       trim(?5),
       ?6, ?7, ?8, ?9, ?10, ?11, ?1,
       COALESCE(datetime(trim(?2)), ?2),
       COALESCE(datetime(trim(?3)), ?3),
       datetime(''now'', ''localtime'')
WHERE trim(COALESCE(?4, '''')) <> ''''
  AND trim(COALESCE(?5, '''')) <> ''''
ON CONFLICT (RequestNum, RowNumber) DO UPDATE SET
    ItemID = excluded.ItemID,
    FormType = excluded.FormType,
    ExamName = excluded.ExamName,
    PatientValue = excluded.PatientValue,
    CutOffValue = excluded.CutOffValue,
    result = excluded.result,
    Remarks = excluded.Remarks,
    AccessionNum = excluded.AccessionNum,
    DateSubmitted = excluded.DateSubmitted,
    LRALogged = excluded.LRALogged,
    DateSaved = excluded.DateSaved
');

-- Keeps one value typed by hand on a short form: ?1 request number, ?2 item
-- identifier, ?3 exam name, ?4 the value, ?5 grid row number, ?6 employee.
-- Keyed by request and item, so the next typed save replaces it; an empty
-- value is kept as empty (the user cleared it). A row without a request
-- number or item identifier is an empty grid row and stores nothing.
INSERT INTO tessaly_procedure(name, step, body) VALUES ('Lab_SaveShortFormResult', 1, '
INSERT INTO tbLabResultShortForm (RequestNum, ItemID, RowNumber, ExamName, PatientValue, EmployeeCode, DateSaved)
SELECT trim(?1),
       trim(?2),
       CAST(trim(?5) AS INTEGER),
       ?3,
       COALESCE(?4, ''''),
       ?6,
       datetime(''now'', ''localtime'')
WHERE trim(COALESCE(?1, '''')) <> ''''
  AND trim(COALESCE(?2, '''')) <> ''''
ON CONFLICT (RequestNum, ItemID) DO UPDATE SET
    RowNumber = excluded.RowNumber,
    ExamName = excluded.ExamName,
    PatientValue = excluded.PatientValue,
    EmployeeCode = excluded.EmployeeCode,
    DateSaved = excluded.DateSaved
');

-- Gives the reason why the result entry's employee amends the verified
-- results of a request: ?1 request number, ?2 reason. The save calls it
-- before each cut-off save of the request; the reason goes on the request's
-- save mark, the change triggers copy it onto every change made under the
-- mark, and the hematology step clears the mark with it. A blank reason
-- gives none.
INSERT INTO tessaly_procedure(name, step, body) VALUES ('Lab_SetAmendmentReason', 1, '
INSERT INTO tbLabResultSaveMark (RequestNum, SessionKey, Reason)
SELECT trim(?1), 0, NULLIF(trim(COALESCE(?2, '''')), '''')
WHERE trim(COALESCE(?1, '''')) <> ''''
ON CONFLICT (RequestNum, SessionKey) DO UPDATE SET Reason = excluded.Reason
');

-- Marks the downloaded hematology runs of a sample as used by a request:
-- ?1 status ("2": used by a save), ?2 sample number, ?3 request number,
-- ?4 employee, ?5 result date "MM/DD/YYYY", ?6 analyser (a LIKE pattern).
-- A later save of another request on the same sample takes the mark over.
INSERT INTO tessaly_procedure(name, step, body) VALUES ('Lab_UpdateDLHemaResult', 1, '
WITH arg AS (
    SELECT trim(COALESCE(?2, '''')) AS sample,
           trim(COALESCE(?3, '''')) AS requestNum,
           trim(COALESCE(?5, '''')) AS dateText,
           trim(COALESCE(?6, '''')) AS instrument
),
p AS (
    SELECT sample, requestNum, instrument,
           date(CASE
                    WHEN dateText GLOB ''[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]*''
                        THEN substr(dateText, 7, 4) || ''-'' || substr(dateText, 1, 2) || ''-'' || substr(dateText, 4, 2)
                    WHEN dateText GLOB ''[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*''
                        THEN substr(dateText, 1, 10)
                END) AS day
    FROM arg
)
UPDATE tbLabInstrumentDLHemaResult
   SET RequestNum = (SELECT requestNum FROM p),
       EmployeeCode = ?4,
       Status = ?1,
       DateUsed = datetime(''now'', ''localtime'')
 WHERE (SELECT sample <> '''' AND requestNum <> '''' AND day IS NOT NULL FROM p)
   AND SampleNum = (SELECT sample FROM p)
   AND Resultdate >= (SELECT day FROM p)
   AND Resultdate < (SELECT date(day, ''+1 day'') FROM p)
   AND InstrumentID LIKE (SELECT instrument FROM p)
');
-- The save's employee goes onto the changes its cut-off saves made to the
-- request's rows; then the request is no longer under a save.
INSERT INTO tessaly_procedure(name, step, body) VALUES ('Lab_UpdateDLHemaResult', 2, '
UPDATE tbLabResultChange
   SET EmployeeCode = ?4
 WHERE RequestNum = trim(COALESCE(?3, ''''))
   AND InSave = 1
   AND EmployeeCode IS NULL
');
INSERT INTO tessaly_procedure(name, step, body) VALUES ('Lab_UpdateDLHemaResult', 3, '
DELETE FROM tbLabResultSaveMark WHERE RequestNum = trim(COALESCE(?3, '''')) AND SessionKey = 0
');

-- Records who verified a request''s results and when (local time):
-- ?1 request number, ?2 the user at the keyboard, ?3 the supervisor.
INSERT INTO tessaly_procedure(name, step, body) VALUES ('LAB_Save_VerifyResults', 1, '
INSERT INTO tbLabResultVerification (RequestNum, EmployeeCode, SupervisorId, DateVerified)
SELECT trim(?1), ?2, ?3, datetime(''now'', ''localtime'')
WHERE trim(COALESCE(?1, '''')) <> ''''
');

-- The samples an analyser downloaded on a result date, for the sample
-- search: ?1 "0", ?2 result date, ?3 analyser (a LIKE pattern), ?4 search
-- text. Both hematology runs and immunoassay results count, so every
-- sample listed has results to look up. An empty search text lists all of
-- them; otherwise the text, taken literally (its % and _ are no
-- wildcards), must occur in the sample number or the patient name, case
-- ignored for ASCII letters.
INSERT INTO tessaly_procedure(name, step, body) VALUES ('sp_InstrumentGetHemaSampleNum', 1, '
WITH arg AS (
    SELECT trim(COALESCE(?2, '''')) AS dateText,
           trim(COALESCE(?3, '''')) AS instrument,
           trim(COALESCE(?4, '''')) AS search
),
p AS (
    SELECT instrument, search,
           ''%'' || replace(replace(replace(search, ''\'', ''\\''), ''%'', ''\%''), ''_'', ''\_'') || ''%'' AS pattern,
           date(CASE
                    WHEN dateText GLOB ''[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]*''
                        THEN substr(dateText, 7, 4) || ''-'' || substr(dateText, 1, 2) || ''-'' || substr(dateText, 4, 2)
                    WHEN dateText GLOB ''[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*''
                        THEN substr(dateText, 1, 10)
                END) AS day
    FROM arg
),
downloaded AS (
    SELECT h.SampleNum, COALESCE(h.PatientName, '''') AS PatientName, h.Resultdate AS ResultDate,
           COALESCE(h.refnum, '''') AS RefNum, ''HEMATOLOGY'' AS Source
      FROM tbLabInstrumentDLHemaResult h, p
     WHERE h.Resultdate >= p.day AND h.Resultdate < date(p.day, ''+1 day'')
       AND h.InstrumentID LIKE p.instrument
    UNION ALL
    SELECT d.SampleNum, COALESCE(d.PatientName, ''''), d.ResultDate,
           COALESCE(d.RefNum, ''''), ''IMMUNOASSAY''
      FROM tbLabInstrumentDLResult d, p
     WHERE d.ResultDate >= p.day AND d.ResultDate < date(p.day, ''+1 day'')
       AND d.InstrumentID LIKE p.instrument
)
SELECT
    d.SampleNum AS SampleNum,
    d.PatientName AS PatientName,
    min(d.ResultDate) AS ResultDate,
    max(d.RefNum) AS RefNum,
    count(*) AS Results,
    group_concat(DISTINCT d.Source) AS Source
FROM downloaded d, p
WHERE p.search = ''''
   OR d.SampleNum LIKE p.pattern ESCAPE ''\''
   OR d.PatientName LIKE p.pattern ESCAPE ''\''
GROUP BY d.SampleNum, d.PatientName
ORDER BY CAST(d.SampleNum AS INTEGER), d.SampleNum, d.PatientName
');

-- The result reports. Both take the report's request number (?1) and its
-- mode value (?2: "2" for the cut-off report, the entry mode for the short
-- form), and give one row per result line with the request's header
-- repeated on every row, so that a report needs no second query.

-- Cut-off report: the saved rows in grid order, with who verified them.
INSERT INTO tessaly_procedure(name, step, body) VALUES ('Lab_Report_WithCutOff', 1, '
WITH lastVerification AS (
    SELECT v.RequestNum, v.EmployeeCode, v.SupervisorId, v.DateVerified
      FROM tbLabResultVerification v
     WHERE v.RequestNum = trim(?1)
     ORDER BY v.DateVerified DESC, v.VerificationID DESC
     LIMIT 1
),
-- A change that cleared a verification amends the request; each row then
-- shows beside its value the one it held when the last such change came.
amendment AS (
    SELECT max(k.ChangeID) AS LastClear
      FROM tbLabResultChange k
     WHERE k.RequestNum = trim(?1) AND k.WasVerified = 1
    HAVING max(k.ChangeID) IS NOT NULL
)
SELECT
    r.RequestNum AS RequestNum,
    COALESCE(p.LastName || '', '' || p.FirstName
             || CASE WHEN COALESCE(p.MiddleName, '''') = '''' THEN '''' ELSE '' '' || p.MiddleName END,
             '''') AS PatientName,
    COALESCE(r.HospNum, '''') AS HospNum,
    COALESCE(p.Sex, '''') AS Sex,
    COALESCE(p.BirthDate, '''') AS BirthDate,
    COALESCE(r.Ward, '''') AS Ward,
    COALESCE(r.RoomId, '''') AS RoomId,
    COALESCE(doctor.Name, '''') AS Doctor,
    r.RequestDate AS RequestDate,
    COALESCE(r.ExamName, '''') AS RequestExam,
    COALESCE(section.LabSection, '''') AS LabSection,
    COALESCE(specimen.Specimen, '''') AS Specimen,
    c.RowNumber AS RowNumber,
    c.ItemID AS ItemID,
    -- A row saved without its name (an analyser identifier with blanks
    -- around it finds none in the grid) still shows the name in the catalogue.
    COALESCE(NULLIF(c.ExamName, ''''), exam.ExamName, '''') AS ExamName,
    COALESCE(c.PatientValue, '''') AS PatientValue,
    COALESCE(c.CutOffValue, '''') AS CutOffValue,
    COALESCE(c.result, '''') AS result,
    COALESCE(exam.Unit, '''') AS Unit,
    COALESCE(c.Remarks, '''') AS Remarks,
    COALESCE(c.AccessionNum, '''') AS AccessionNum,
    COALESCE(c.DateSubmitted, '''') AS DateSubmitted,
    COALESCE(c.LRALogged, '''') AS LRALogged,
    COALESCE(verifier.Name, v.EmployeeCode, '''') AS VerifiedBy,
    COALESCE(NULLIF(trim(supervisor.Name), ''''), '''') AS Supervisor,
    COALESCE(v.DateVerified, '''') AS DateVerified,
    COALESCE(?2, '''') AS ReportMode,
    -- The analyser''s flag of the item: its latest download under the
    -- request''s order (RefNum); an empty text when none carries one.
    COALESCE((SELECT d.Flag
                FROM tbLabInstrumentDLResult d
                JOIN tbLabRequest q ON q.RequestNum = c.RequestNum
               WHERE d.RefNum = q.RefNum
                 AND trim(d.ItemID) = c.ItemID
               ORDER BY d.ResultDate DESC, d.DLResultID DESC
               LIMIT 1), '''') AS Flag,
    CASE WHEN a.LastClear IS NULL THEN '''' ELSE ''AMENDED'' END AS Amended,
    CASE WHEN prior.OldValue IS NOT c.PatientValue THEN COALESCE(prior.OldValue, '''') ELSE '''' END AS PriorValue,
    CASE WHEN prior.OldResult IS NOT c.result THEN COALESCE(prior.OldResult, '''') ELSE '''' END AS PriorResult,
    -- The medical technologist: the employee of the request''s logbook entry,
    -- by name (by code when the laboratory''s employees do not know it).
    COALESCE((SELECT COALESCE(NULLIF(trim(n.Name), ''''), trim(lb.EmployeeCode))
                FROM tbLabLogbook lb
                LEFT JOIN tbLabPersonnel n ON n.PersonnelID = trim(lb.EmployeeCode)
               WHERE lb.RequestNum = r.RequestNum
               ORDER BY lb.LogbookID
               LIMIT 1), '''') AS SavedBy,
    -- The recorded call of a critical value: the latest completed record of
    -- the row''s item and value; empty texts when there is none.
    COALESCE(cc.Means, '''') AS CriticalMeans,
    COALESCE(cc.CalledName, '''') AS CriticalCalledName,
    COALESCE(strftime(''%H:%M'', cc.DateCalled), '''') AS CriticalTimeCalled,
    COALESCE(cc.ReadBack, '''') AS CriticalReadBack,
    COALESCE(NULLIF(trim(caller.Name), ''''), cc.RecordedBy, '''') AS CriticalCalledBy
FROM tbLabResultCutOff c
JOIN tbLabRequest r ON r.RequestNum = c.RequestNum
LEFT JOIN patient_data.tbPatient p ON p.HospNum = r.HospNum
LEFT JOIN tbLabPersonnel doctor ON doctor.PersonnelID = r.DoctorID
LEFT JOIN tbLabSection section ON section.SectionID = r.SectionID
LEFT JOIN tbLabSpecimen specimen ON specimen.SpecimenId = r.SpecimenId
LEFT JOIN tbLabExam exam ON exam.ExamId = c.ItemID
LEFT JOIN lastVerification v ON v.RequestNum = r.RequestNum
LEFT JOIN tbLabPersonnel verifier ON verifier.PersonnelID = v.EmployeeCode
-- Who verified: the supervisor the verification names, else the employee who
-- recorded it; only by name, never by code.
LEFT JOIN tbLabPersonnel supervisor
       ON supervisor.PersonnelID = COALESCE(NULLIF(trim(v.SupervisorId), ''''), trim(v.EmployeeCode))
LEFT JOIN amendment a ON 1
LEFT JOIN tbLabResultChange prior ON prior.ChangeID = (
    SELECT min(p.ChangeID) FROM tbLabResultChange p
     WHERE p.RequestNum = c.RequestNum AND p.RowNumber = c.RowNumber AND p.ChangeID >= a.LastClear)
LEFT JOIN tbLabCriticalCall cc
       ON cc.RequestNum = c.RequestNum AND cc.ItemID = c.ItemID AND cc.PatientValue = c.PatientValue
      AND cc.CallID = (
    SELECT max(k.CallID) FROM tbLabCriticalCall k
     WHERE k.RequestNum = c.RequestNum AND k.ItemID = c.ItemID AND k.PatientValue = c.PatientValue
       AND k.DateRecorded IS NOT NULL)
LEFT JOIN tbLabPersonnel caller ON caller.PersonnelID = trim(cc.RecordedBy)
WHERE c.RequestNum = trim(?1)
ORDER BY c.RowNumber
');

-- Short-form report: the requested exams in form order. A short form saves
-- no result rows; its values are the analyser results of the sample that
-- the request''s save marked as used (the latest marked hematology run gives
-- analyser, sample and day; the latest run of each item on it gives the
-- value), or the values typed by hand (tbLabResultShortForm) when the
-- request''s last typed save came no earlier than that mark; EnteredByHand
-- is then "Y" on every row, and a typed value carries no analyser flag.
-- Remarks and accession number come from the logbook, the verifier as in
-- the cut-off report.
INSERT INTO tessaly_procedure(name, step, body) VALUES ('Lab_Report_ShortForm', 1, '
WITH usedRun AS (
    SELECT h.InstrumentID, h.SampleNum, date(h.Resultdate) AS day, h.DateUsed
      FROM tbLabInstrumentDLHemaResult h
     WHERE h.RequestNum = trim(?1)
     ORDER BY h.DateUsed DESC, h.DLHemaResultID DESC
     LIMIT 1
),
handEntry AS (
    SELECT 1 AS typed
      FROM (SELECT max(t.DateSaved) AS savedAt FROM tbLabResultShortForm t WHERE t.RequestNum = trim(?1)) ts
     WHERE ts.savedAt IS NOT NULL
       AND NOT EXISTS (SELECT 1 FROM usedRun u WHERE u.DateUsed > ts.savedAt)
),
sampleResults AS (
    SELECT trim(d.ItemID) AS ItemID, d.result, d.Unit, d.Flag,
           row_number() OVER (PARTITION BY trim(d.ItemID)
                              ORDER BY d.ResultDate DESC, d.DLResultID DESC) AS runFromLast
      FROM tbLabInstrumentDLResult d, usedRun u
     WHERE d.InstrumentID = u.InstrumentID
       AND d.SampleNum = u.SampleNum
       AND d.ResultDate >= u.day AND d.ResultDate < date(u.day, ''+1 day'')
),
firstLog AS (
    SELECT l.RequestNum, l.Remarks, l.AccessionNum, l.DateSubmitted, l.LRALogged
      FROM tbLabLogbook l
     WHERE l.RequestNum = trim(?1)
     ORDER BY l.LogbookID
     LIMIT 1
),
lastVerification AS (
    SELECT v.RequestNum, v.EmployeeCode, v.SupervisorId, v.DateVerified
      FROM tbLabResultVerification v
     WHERE v.RequestNum = trim(?1)
     ORDER BY v.DateVerified DESC, v.VerificationID DESC
     LIMIT 1
)
SELECT
    r.RequestNum AS RequestNum,
    COALESCE(p.LastName || '', '' || p.FirstName
             || CASE WHEN COALESCE(p.MiddleName, '''') = '''' THEN '''' ELSE '' '' || p.MiddleName END,
             '''') AS PatientName,
    COALESCE(r.HospNum, '''') AS HospNum,
    COALESCE(p.Sex, '''') AS Sex,
    COALESCE(p.BirthDate, '''') AS BirthDate,
    COALESCE(r.Ward, '''') AS Ward,
    COALESCE(r.RoomId, '''') AS RoomId,
    COALESCE(doctor.Name, '''') AS Doctor,
    r.RequestDate AS RequestDate,
    COALESCE(r.ExamName, '''') AS RequestExam,
    COALESCE(section.LabSection, '''') AS LabSection,
    COALESCE(specimen.Specimen, '''') AS Specimen,
    row_number() OVER (ORDER BY e.SortOrder, exam.SortOrder, e.ExamId) AS RowNumber,
    e.ExamId AS ItemID,
    COALESCE(exam.ExamName, e.ExamId) AS ExamName,
    CASE WHEN hand.typed IS NULL THEN COALESCE(s.result, '''') ELSE COALESCE(t.PatientValue, '''') END AS Value,
    COALESCE(CASE WHEN hand.typed IS NULL THEN NULLIF(s.Unit, '''') END, exam.Unit, '''') AS Unit,
    CASE WHEN hand.typed IS NULL THEN COALESCE(s.Flag, '''') ELSE '''' END AS Flag,
    COALESCE(exam.NormalValue, '''') AS NormalValue,
    COALESCE(l.Remarks, '''') AS Remarks,
    COALESCE(l.AccessionNum, '''') AS AccessionNum,
    COALESCE(l.DateSubmitted, '''') AS DateSubmitted,
    COALESCE(l.LRALogged, '''') AS LRALogged,
    COALESCE(verifier.Name, v.EmployeeCode, '''') AS VerifiedBy,
    COALESCE(NULLIF(trim(supervisor.Name), ''''), '''') AS Supervisor,
    COALESCE(v.DateVerified, '''') AS DateVerified,
    COALESCE(?2, '''') AS ReportMode,
    -- The medical technologist: the employee of the request''s logbook entry,
    -- by name (by code when the laboratory''s employees do not know it).
    COALESCE((SELECT COALESCE(NULLIF(trim(n.Name), ''''), trim(lb.EmployeeCode))
                FROM tbLabLogbook lb
                LEFT JOIN tbLabPersonnel n ON n.PersonnelID = trim(lb.EmployeeCode)
               WHERE lb.RequestNum = r.RequestNum
               ORDER BY lb.LogbookID
               LIMIT 1), '''') AS SavedBy,
    CASE WHEN hand.typed IS NULL THEN '''' ELSE ''Y'' END AS EnteredByHand
FROM tbLabRequestExam e
JOIN tbLabRequest r ON r.RequestNum = e.RequestNum
LEFT JOIN tbLabExam exam ON exam.ExamId = e.ExamId
LEFT JOIN sampleResults s ON s.ItemID = e.ExamId AND s.runFromLast = 1
LEFT JOIN handEntry hand ON 1
LEFT JOIN tbLabResultShortForm t ON t.RequestNum = r.RequestNum AND t.ItemID = e.ExamId
LEFT JOIN firstLog l ON l.RequestNum = r.RequestNum
LEFT JOIN patient_data.tbPatient p ON p.HospNum = r.HospNum
LEFT JOIN tbLabPersonnel doctor ON doctor.PersonnelID = r.DoctorID
LEFT JOIN tbLabSection section ON section.SectionID = r.SectionID
LEFT JOIN tbLabSpecimen specimen ON specimen.SpecimenId = r.SpecimenId
LEFT JOIN lastVerification v ON v.RequestNum = r.RequestNum
LEFT JOIN tbLabPersonnel verifier ON verifier.PersonnelID = v.EmployeeCode
-- Who verified: the supervisor the verification names, else the employee who
-- recorded it; only by name, never by code.
LEFT JOIN tbLabPersonnel supervisor
       ON supervisor.PersonnelID = COALESCE(NULLIF(trim(v.SupervisorId), ''''), trim(v.EmployeeCode))
WHERE e.RequestNum = trim(?1)
ORDER BY RowNumber
');
