-- Generated history, one chunk: the requests first_request..last_request of
-- temp.tessaly_generate (a chunk starts at an odd number, so both requests
-- of an order fall into it) and everything the laboratory holds for them.
-- generate-once.sql says how the values follow from the request's number.
--
-- Four hundred requests a day from 1 January 2020, 07:00 to 19:00; two
-- requests make one order, whose sample runs on one analyser (AX1 for half
-- of the orders, AX2 and AX3 for a quarter each). Every tenth request is
-- pending (analyser results downloaded, nothing saved); the others are
-- logged, saved (cut-off forms as cut-off rows, short forms by marking the
-- hematology run used) and four in five of them verified.

DELETE FROM tessaly_chunk;
DELETE FROM tessaly_chunk_exam;

WITH RECURSIVE request(i) AS (
    SELECT first_request FROM tessaly_generate
    UNION ALL
    SELECT i + 1 FROM request WHERE i < (SELECT last_request FROM tessaly_generate)
),
numbered AS (
    SELECT i, (i - 1) / 2 + 1 AS o, (i - 1) / 400 AS dayNumber, 25200 + ((i - 1) % 400) * 108 AS seconds
      FROM request
)
INSERT INTO tessaly_chunk (i, RequestNum, o, RefNum, HospNum, panel, day, RequestDate, InstrumentID, SampleNum,
                           saved, verified, EmployeeCode)
SELECT i,
       CAST(1000000 + i AS TEXT),
       o,
       'RG' || (1000000 + o),
       'H' || (1000000 + 1 + ((o - 1) * 1000003) % ((SELECT requests - 1 FROM tessaly_generate) / 6 + 1)),
       ((i - 1) * 7 + (i - 1) / 13) % 6,
       date('2020-01-01', '+' || dayNumber || ' days'),
       datetime('2020-01-01', '+' || dayNumber || ' days', '+' || seconds || ' seconds'),
       CASE o % 4 WHEN 2 THEN 'AX2' WHEN 3 THEN 'AX3' ELSE 'AX1' END,
       CAST(1001 + (o - 1) % 200 AS TEXT),
       i % 10 <> 0,
       i % 10 <> 0 AND i % 5 <> 1,
       CASE i % 2 WHEN 0 THEN 'MT002' ELSE 'MT001' END
  FROM numbered
 ORDER BY i;

INSERT INTO tessaly_chunk_exam (i, SortOrder, ExamId, v)
SELECT c.i, pe.SortOrder, pe.ExamId, (c.i * 7907 + pe.SortOrder * 104729) % a.valueRange
  FROM tessaly_chunk c
  JOIN tessaly_panel_exam pe ON pe.panel = c.panel
  JOIN tessaly_assay a ON a.ExamId = pe.ExamId
 ORDER BY c.i, pe.SortOrder;

INSERT INTO tbLabRequest (RequestNum, RefNum, HospNum, RequestDate, RoomId, Class, Ward, DoctorID, Rush,
                          Transplant, Dialysis, OrNum, ExamName, SectionID, code, FormType, ValueType,
                          PathologistID, SpecimenId, ReaderID, PhysicianID, SupExamID, ResidentId)
SELECT c.RequestNum, c.RefNum, c.HospNum, c.RequestDate,
       CASE c.o % 5 WHEN 0 THEN 'OPD' WHEN 1 THEN 'ER-' || (c.o % 4 + 1) ELSE (c.o % 400 + 100) || '-' || char(65 + c.o % 3) END,
       CASE c.o % 2 WHEN 0 THEN 'PAY' ELSE 'SERVICE' END,
       CASE c.o % 5 WHEN 0 THEN 'OUT-PATIENT' WHEN 1 THEN 'EMERGENCY' WHEN 2 THEN 'MEDICAL WARD'
                    WHEN 3 THEN 'SURGICAL WARD' ELSE 'OBSTETRIC WARD' END,
       CASE c.o % 2 WHEN 0 THEN 'DR001' ELSE 'DR002' END,
       CASE WHEN c.i % 9 = 0 THEN 'Y' ELSE 'N' END,
       CASE WHEN c.panel = 5 THEN 'Y' ELSE 'N' END,
       CASE WHEN c.o % 23 = 0 THEN 'Y' ELSE 'N' END,
       'OR-' || (1000000 + c.o),
       p.ExamName, p.SectionID, p.code, p.FormType, p.ValueType,
       'PA001', p.SpecimenId, 'RD001', 'PH001', p.SupExamID, 'RS001'
  FROM tessaly_chunk c
  JOIN tessaly_panel p ON p.panel = c.panel
 ORDER BY c.i;

INSERT INTO tbLabRequestExam (RequestNum, ExamId, SortOrder)
SELECT c.RequestNum, e.ExamId, e.SortOrder
  FROM tessaly_chunk_exam e
  JOIN tessaly_chunk c ON c.i = e.i
 ORDER BY e.i, e.SortOrder;

-- Delivery marks for every third request: some by fax, some by e-mail.
INSERT INTO tbLabMaster (RequestNum, FaxResult, EmailResult, EmailAddress, FaxNumber)
SELECT c.RequestNum,
       CASE WHEN c.i % 30 = 0 THEN 'Y' ELSE 'N' END,
       CASE WHEN c.i % 21 = 0 THEN 'Y' ELSE 'N' END,
       CASE WHEN c.i % 21 = 0 THEN 'ward' || (c.o % 40) || '@st-brigids.example' END,
       CASE WHEN c.i % 30 = 0 THEN '+1 555 0' || (100 + c.o % 900) END
  FROM tessaly_chunk c
 WHERE c.i % 3 = 0
 ORDER BY c.i;

-- The order's sample on the analyser's worklist; one order in seven was
-- run without one (the window finds its sample among the hematology runs).
INSERT INTO tbLabInstrumentHemaWorkList (InstrumentID, refnum, SampleNumber, orderdate, PatientName)
SELECT c.InstrumentID, c.RefNum, c.SampleNum, c.day, pt.LastName || ', ' || pt.FirstName
  FROM tessaly_chunk c
  JOIN patient_data.tbPatient pt ON pt.HospNum = c.HospNum
 WHERE c.i % 2 = 1 AND c.o % 7 <> 0
 ORDER BY c.i;

-- One hematology run per order, forty minutes after the request; one in
-- eleven came without its RefNum. A saved short form of the order marks
-- the run as used (the later request of the two when both are).
INSERT INTO tbLabInstrumentDLHemaResult (InstrumentID, refnum, SampleNum, Resultdate, PatientName, WBC, RBC, HGB,
                                         HCT, PLT, RequestNum, EmployeeCode, Status, DateUsed)
SELECT c.InstrumentID,
       CASE WHEN c.o % 11 = 0 THEN NULL ELSE c.RefNum END,
       c.SampleNum,
       datetime(c.RequestDate, '+40 minutes'),
       pt.LastName || ' ' || pt.FirstName,
       (3 + c.o % 9) || '.' || (c.o % 10),
       '4.' || (10 + c.o % 90),
       (11 + c.o % 6) || '.' || (c.o % 10),
       '0.' || (33 + c.o % 15),
       CAST(150 + (c.o * 37) % 250 AS TEXT),
       used.RequestNum,
       used.EmployeeCode,
       CASE WHEN used.RequestNum IS NOT NULL THEN '2' END,
       CASE WHEN used.RequestNum IS NOT NULL THEN datetime(used.RequestDate, '+2 hours') END
  FROM tessaly_chunk c
  JOIN patient_data.tbPatient pt ON pt.HospNum = c.HospNum
  LEFT JOIN tessaly_chunk used
         ON used.i = (SELECT max(s.i)
                        FROM tessaly_chunk s
                        JOIN tessaly_panel sp ON sp.panel = s.panel
                       WHERE s.i IN (c.i, c.i + 1) AND s.saved AND sp.cutOffForm = 0)
 WHERE c.i % 2 = 1
 ORDER BY c.i;

-- The immunoassay results: one per requested exam, an hour after the
-- request (the order's second request ten minutes later). Every eighth
-- request had its first exam run twice: the earlier run is superseded.
-- Some analysers send HIVAG with blanks around it; one sample in thirteen
-- came without its RefNum. The analyser flags a value H at or above its
-- cut-off or above its normal range, L below it.
INSERT INTO tbLabInstrumentDLResult (InstrumentID, SampleNum, ResultDate, PatientName, RefNum, ItemID, TestName,
                                     result, Unit, Flag, ReferenceRange, CutOffValue, Dilution, ReagentLot, Operator)
SELECT c.InstrumentID,
       c.SampleNum,
       datetime(c.RequestDate, '+' || (60 + (c.i + 1) % 2 * 10 + run.SortOrder * 2 - run.earlier * 30) || ' minutes'),
       pt.LastName || ' ' || pt.FirstName,
       CASE WHEN c.o % 13 = 0 THEN NULL ELSE c.RefNum END,
       CASE WHEN run.ExamId = 'HIVAG' AND c.o % 17 = 0 THEN ' HIVAG ' ELSE run.ExamId END,
       a.TestName,
       CASE WHEN run.ExamId = 'HCGU' THEN CASE WHEN run.v = 1 THEN 'POSITIVE' ELSE 'NEGATIVE' END
            ELSE (run.v / 100) || '.' || printf('%02d', run.v % 100) END,
       COALESCE(x.Unit, ''),
       CASE WHEN run.ExamId = 'HCGU' THEN ''
            WHEN run.v >= a.cutOff OR run.v > a.normalHigh THEN 'H'
            WHEN run.v < a.normalLow THEN 'L'
            ELSE '' END,
       COALESCE(x.NormalValue, ''),
       x.CutOffValue,
       '1',
       a.ReagentLot,
       c.EmployeeCode
  FROM (SELECT e.i, e.SortOrder, e.ExamId, e.v, 0 AS earlier
          FROM tessaly_chunk_exam e
        UNION ALL
        SELECT e.i, e.SortOrder, e.ExamId, (e.v + 37) % a.valueRange, 1
          FROM tessaly_chunk_exam e
          JOIN tessaly_assay a ON a.ExamId = e.ExamId
         WHERE e.i % 8 = 0 AND e.SortOrder = 1) run
  JOIN tessaly_chunk c ON c.i = run.i
  JOIN patient_data.tbPatient pt ON pt.HospNum = c.HospNum
  JOIN tessaly_assay a ON a.ExamId = run.ExamId
  JOIN tbLabExam x ON x.ExamId = run.ExamId
 ORDER BY run.i, run.SortOrder, run.earlier DESC;

-- Taken into the logbook two hours after the request.
INSERT INTO tbLabLogbook (RequestNum, Remarks, EmployeeCode, DateSubmitted, LRALogged, AccessionNum, DateLogged)
SELECT c.RequestNum,
       CASE WHEN c.i % 50 = 7 THEN 'Specimen slightly hemolysed' ELSE '' END,
       c.EmployeeCode,
       datetime(c.RequestDate, '+2 hours'),
       datetime(c.RequestDate, '+125 minutes'),
       CAST(c.i AS TEXT),
       datetime(c.RequestDate, '+3 hours')
  FROM tessaly_chunk c
 WHERE c.saved
 ORDER BY c.i;

-- Saved cut-off forms: one row per exam, the analyser's value taken over.
-- Every fourth request's form was saved again before its verification with
-- other remarks; its rows hold the remarks of that second save.
INSERT INTO tbLabResultCutOff (RequestNum, RowNumber, ItemID, FormType, ExamName, PatientValue, CutOffValue, result,
                               Remarks, AccessionNum, DateSubmitted, LRALogged, DateSaved)
SELECT c.RequestNum,
       e.SortOrder,
       e.ExamId,
       p.FormType,
       x.ExamName,
       (e.v / 100) || '.' || printf('%02d', e.v % 100),
       COALESCE(x.CutOffValue, ''),
       CASE WHEN a.cutOff IS NULL THEN ''
            WHEN e.v >= a.cutOff THEN 'REACTIVE' ELSE 'NON-REACTIVE' END,
       CASE WHEN c.i % 4 = 1 THEN 'Rerun requested'
            WHEN c.i % 50 = 7 THEN 'Specimen slightly hemolysed' ELSE '' END,
       CAST(c.i AS TEXT),
       datetime(c.RequestDate, '+2 hours'),
       datetime(c.RequestDate, '+125 minutes'),
       datetime(c.RequestDate, '+3 hours')
  FROM tessaly_chunk_exam e
  JOIN tessaly_chunk c ON c.i = e.i
  JOIN tessaly_panel p ON p.panel = c.panel
  JOIN tessaly_assay a ON a.ExamId = e.ExamId
  JOIN tbLabExam x ON x.ExamId = e.ExamId
 WHERE c.saved AND p.cutOffForm = 1
 ORDER BY e.i, e.SortOrder;

-- Values typed by hand: every seventh saved short form (the request whose
-- save marked the order's hematology run) had its values typed first, an
-- hour after the request, before its sample was found and taken over; the
-- later mark makes the analyser's values the ones its report prints.
INSERT INTO tbLabResultShortForm (RequestNum, ItemID, RowNumber, ExamName, PatientValue, EmployeeCode, DateSaved)
SELECT c.RequestNum,
       e.ExamId,
       e.SortOrder,
       x.ExamName,
       (e.v / 100) || '.' || printf('%02d', e.v % 100),
       c.EmployeeCode,
       datetime(c.RequestDate, '+1 hour')
  FROM tessaly_chunk_exam e
  JOIN tessaly_chunk c ON c.i = e.i
  JOIN tessaly_panel p ON p.panel = c.panel
  JOIN tbLabExam x ON x.ExamId = e.ExamId
 WHERE c.saved AND p.cutOffForm = 0 AND c.i % 7 = 3
   AND c.i = (SELECT max(s.i)
                FROM tessaly_chunk s
                JOIN tessaly_panel sp ON sp.panel = s.panel
               WHERE s.i IN (2 * c.o - 1, 2 * c.o) AND s.saved AND sp.cutOffForm = 0)
 ORDER BY e.i, e.SortOrder;

-- The change trail of those second saves, as the result entry's save leaves
-- it: one change per row, made under the save (InSave) by the employee who
-- saved the form, before the request was verified. Written here rather than
-- by the laboratory's trigger, which the load leaves out: the same rows, at
-- the time of the second save, half an hour after the first.
INSERT INTO tbLabResultChange (RequestNum, RowNumber, ChangeKind, OldItemID, NewItemID, ExamName,
                               OldValue, NewValue, OldResult, NewResult, OldCutOff, NewCutOff,
                               OldRemarks, NewRemarks, EmployeeCode, InSave, WasVerified, DateChanged)
SELECT r.RequestNum, r.RowNumber, 'CHANGED', r.ItemID, r.ItemID, r.ExamName,
       r.PatientValue, r.PatientValue, r.result, r.result, r.CutOffValue, r.CutOffValue,
       CASE WHEN c.i % 50 = 7 THEN 'Specimen slightly hemolysed' ELSE '' END, r.Remarks,
       c.EmployeeCode, 1, 0, datetime(c.RequestDate, '+210 minutes')
  FROM tessaly_chunk c
  JOIN tbLabResultCutOff r ON r.RequestNum = c.RequestNum
 WHERE c.saved AND c.i % 4 = 1
 ORDER BY c.i, r.RowNumber;

-- Every fiftieth saved cut-off form had its first value telephoned as a
-- critical value, so the laboratory's records of calls grow with it.
INSERT INTO tbLabCriticalCall (RequestNum, ItemID, ExamName, PatientValue, CriticalLow, CriticalHigh, DateOpened,
                               OpenedBy, CalledName, CalledNumber, DateCalled, Means, ReadBack, RecordedBy,
                               DateRecorded)
SELECT c.RequestNum, r.ItemID, r.ExamName, COALESCE(r.PatientValue, ''), NULL, '50',
       datetime(c.RequestDate, '+3 hours'), c.EmployeeCode, 'DR. ELENA MARSH', 'local 4417',
       datetime(c.RequestDate, '+185 minutes'), 'TELEPHONE', 'Y', c.EmployeeCode,
       datetime(c.RequestDate, '+186 minutes')
  FROM tessaly_chunk c
  JOIN tbLabResultCutOff r ON r.RequestNum = c.RequestNum AND r.RowNumber = 1
 WHERE c.saved AND c.i % 50 = 3
 ORDER BY c.i;

INSERT INTO tbLabResultVerification (RequestNum, EmployeeCode, SupervisorId, DateVerified)
SELECT c.RequestNum, c.EmployeeCode, 'SUP01', datetime(c.RequestDate, '+4 hours')
  FROM tessaly_chunk c
 WHERE c.verified
 ORDER BY c.i;
