-- Generated history, one chunk: the requests first_request..last_request of
-- tessaly_generate (a chunk starts at an odd number, so both requests
-- of an order fall into it) and everything the laboratory holds for them.
-- generate-once.sql says how the values follow from the request's number.
--
-- Four hundred requests a day from 1 January 2020, 07:00 to 19:00; two
-- requests make one order, whose sample runs on one analyser (AX1 for half
-- of the orders, AX2 and AX3 for a quarter each). Every tenth request is
-- pending (analyser results downloaded, nothing saved); the others are
-- logged, saved (cut-off forms as cut-off rows, short forms by marking the
-- hematology run used) and four in five of them verified.

TRUNCATE tessaly_chunk, tessaly_chunk_exam;

WITH numbered AS (
    SELECT i, (i - 1) / 2 + 1 AS o, (i - 1) / 400 AS dayNumber, 25200 + ((i - 1) % 400) * 108 AS seconds
      FROM generate_series((SELECT first_request FROM tessaly_generate),
                           (SELECT last_request FROM tessaly_generate)) AS i
)
INSERT INTO tessaly_chunk (i, RequestNum, o, RefNum, HospNum, panel, day, RequestDate, InstrumentID, SampleNum,
                           saved, verified, EmployeeCode)
SELECT i,
       CAST(1000000 + i AS text),
       o,
       'RG' || (1000000 + o),
       'H' || (1000000 + 1 + ((o - 1) * 1000003) % ((SELECT requests - 1 FROM tessaly_generate) / 6 + 1)),
       ((i - 1) * 7 + (i - 1) / 13) % 6,
       date '2020-01-01' + dayNumber::integer,
       timestamp '2020-01-01' + dayNumber * interval '1 day' + seconds * interval '1 second',
       CASE o % 4 WHEN 2 THEN 'AX2' WHEN 3 THEN 'AX3' ELSE 'AX1' END,
       CAST(1001 + (o - 1) % 200 AS text),
       i % 10 <> 0,
       i % 10 <> 0 AND i % 5 <> 1,
       CASE i % 2 WHEN 0 THEN 'MT002' ELSE 'MT001' END
  FROM numbered
 ORDER BY i;

ANALYZE tessaly_chunk;

INSERT INTO tessaly_chunk_exam (i, SortOrder, ExamId, v)
SELECT c.i, pe.SortOrder, pe.ExamId, (c.i * 7907 + pe.SortOrder * 104729) % a.valueRange
  FROM tessaly_chunk c
  JOIN tessaly_panel_exam pe ON pe.panel = c.panel
  JOIN tessaly_assay a ON a.ExamId = pe.ExamId
 ORDER BY c.i, pe.SortOrder;

ANALYZE tessaly_chunk_exam;

INSERT INTO laboratory.tbLabRequest (RequestNum, RefNum, HospNum, RequestDate, RoomId, Class, Ward, DoctorID, Rush,
                          Transplant, Dialysis, OrNum, ExamName, SectionID, code, FormType, ValueType,
                          PathologistID, SpecimenId, ReaderID, PhysicianID, SupExamID, ResidentId)
SELECT c.RequestNum, c.RefNum, c.HospNum, c.RequestDate,
       CASE c.o % 5 WHEN 0 THEN 'OPD' WHEN 1 THEN 'ER-' || (c.o % 4 + 1) ELSE (c.o % 400 + 100) || '-' || chr(65 + (c.o % 3)::integer) END,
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

INSERT INTO laboratory.tbLabRequestExam (RequestNum, ExamId, SortOrder)
SELECT c.RequestNum, e.ExamId, e.SortOrder
  FROM tessaly_chunk_exam e
  JOIN tessaly_chunk c ON c.i = e.i
 ORDER BY e.i, e.SortOrder;

-- Delivery marks for every third request: some by fax, some by e-mail.
INSERT INTO laboratory.tbLabMaster (RequestNum, FaxResult, EmailResult, EmailAddress, FaxNumber)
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
INSERT INTO laboratory.tbLabInstrumentHemaWorkList (InstrumentID, refnum, SampleNumber, orderdate, PatientName)
SELECT c.InstrumentID, c.RefNum, c.SampleNum, c.day, pt.LastName || ', ' || pt.FirstName
  FROM tessaly_chunk c
  JOIN patient_data.tbPatient pt ON pt.HospNum = c.HospNum
 WHERE c.i % 2 = 1 AND c.o % 7 <> 0
 ORDER BY c.i;

-- One hematology run per order, forty minutes after the request; one in
-- eleven came without its RefNum. A saved short form of the order marks
-- the run as used (the later request of the two when both are).
INSERT INTO laboratory.tbLabInstrumentDLHemaResult (InstrumentID, refnum, SampleNum, Resultdate, PatientName, WBC, RBC, HGB,
                                         HCT, PLT, RequestNum, EmployeeCode, Status, DateUsed)
SELECT c.InstrumentID,
       CASE WHEN c.o % 11 = 0 THEN NULL ELSE c.RefNum END,
       c.SampleNum,
       c.RequestDate + interval '40 minutes',
       pt.LastName || ' ' || pt.FirstName,
       (3 + c.o % 9) || '.' || (c.o % 10),
       '4.' || (10 + c.o % 90),
       (11 + c.o % 6) || '.' || (c.o % 10),
       '0.' || (33 + c.o % 15),
       CAST(150 + (c.o * 37) % 250 AS text),
       used.RequestNum,
       used.EmployeeCode,
       CASE WHEN used.RequestNum IS NOT NULL THEN '2' END,
       CASE WHEN used.RequestNum IS NOT NULL THEN used.RequestDate + interval '2 hours' END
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
INSERT INTO laboratory.tbLabInstrumentDLResult (InstrumentID, SampleNum, ResultDate, PatientName, RefNum, ItemID, TestName,
                                     result, Unit, Flag, ReferenceRange, CutOffValue, Dilution, ReagentLot, Operator)
SELECT c.InstrumentID,
       c.SampleNum,
       c.RequestDate + (60 + (c.i + 1) % 2 * 10 + run.SortOrder * 2 - run.earlier * 30) * interval '1 minute',
       pt.LastName || ' ' || pt.FirstName,
       CASE WHEN c.o % 13 = 0 THEN NULL ELSE c.RefNum END,
       CASE WHEN run.ExamId = 'HIVAG' AND c.o % 17 = 0 THEN ' HIVAG ' ELSE run.ExamId END,
       a.TestName,
       CASE WHEN run.ExamId = 'HCGU' THEN CASE WHEN run.v = 1 THEN 'POSITIVE' ELSE 'NEGATIVE' END
            ELSE (run.v / 100) || '.' || lpad((run.v % 100)::text, 2, '0') END,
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
  JOIN laboratory.tbLabExam x ON x.ExamId = run.ExamId
 ORDER BY run.i, run.SortOrder, run.earlier DESC;

-- Taken into the logbook two hours after the request.
INSERT INTO laboratory.tbLabLogbook (RequestNum, Remarks, EmployeeCode, DateSubmitted, LRALogged, AccessionNum, DateLogged)
SELECT c.RequestNum,
       CASE WHEN c.i % 50 = 7 THEN 'Specimen slightly hemolysed' ELSE '' END,
       c.EmployeeCode,
       c.RequestDate + interval '2 hours',
       c.RequestDate + interval '125 minutes',
       CAST(c.i AS text),
       c.RequestDate + interval '3 hours'
  FROM tessaly_chunk c
 WHERE c.saved
 ORDER BY c.i;

-- Saved cut-off forms: one row per exam, the analyser's value taken over.
-- Every fourth request's form was saved again before its verification with
-- other remarks; its rows hold the remarks of that second save.
INSERT INTO laboratory.tbLabResultCutOff (RequestNum, RowNumber, ItemID, FormType, ExamName, PatientValue, CutOffValue, result,
                               Remarks, AccessionNum, DateSubmitted, LRALogged, DateSaved)
SELECT c.RequestNum,
       e.SortOrder,
       e.ExamId,
       p.FormType,
       x.ExamName,
       (e.v / 100) || '.' || lpad((e.v % 100)::text, 2, '0'),
       COALESCE(x.CutOffValue, ''),
       CASE WHEN a.cutOff IS NULL THEN ''
            WHEN e.v >= a.cutOff THEN 'REACTIVE' ELSE 'NON-REACTIVE' END,
       CASE WHEN c.i % 4 = 1 THEN 'Rerun requested'
            WHEN c.i % 50 = 7 THEN 'Specimen slightly hemolysed' ELSE '' END,
       CAST(c.i AS text),
       c.RequestDate + interval '2 hours',
       c.RequestDate + interval '125 minutes',
       c.RequestDate + interval '3 hours'
  FROM tessaly_chunk_exam e
  JOIN tessaly_chunk c ON c.i = e.i
  JOIN tessaly_panel p ON p.panel = c.panel
  JOIN tessaly_assay a ON a.ExamId = e.ExamId
  JOIN laboratory.tbLabExam x ON x.ExamId = e.ExamId
 WHERE c.saved AND p.cutOffForm = 1
 ORDER BY e.i, e.SortOrder;

-- Values typed by hand: every seventh saved short form (the request whose
-- save marked the order's hematology run) had its values typed first, an
-- hour after the request, before its sample was found and taken over; the
-- later mark makes the analyser's values the ones its report prints.
INSERT INTO laboratory.tbLabResultShortForm (RequestNum, ItemID, RowNumber, ExamName, PatientValue, EmployeeCode,
                                             DateSaved)
SELECT c.RequestNum,
       e.ExamId,
       e.SortOrder,
       x.ExamName,
       (e.v / 100) || '.' || lpad((e.v % 100)::text, 2, '0'),
       c.EmployeeCode,
       c.RequestDate + interval '1 hour'
  FROM tessaly_chunk_exam e
  JOIN tessaly_chunk c ON c.i = e.i
  JOIN tessaly_panel p ON p.panel = c.panel
  JOIN laboratory.tbLabExam x ON x.ExamId = e.ExamId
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
INSERT INTO laboratory.tbLabResultChange (RequestNum, RowNumber, ChangeKind, OldItemID, NewItemID, ExamName,
                               OldValue, NewValue, OldResult, NewResult, OldCutOff, NewCutOff,
                               OldRemarks, NewRemarks, EmployeeCode, InSave, WasVerified, DateChanged)
SELECT r.RequestNum, r.RowNumber, 'CHANGED', r.ItemID, r.ItemID, r.ExamName,
       r.PatientValue, r.PatientValue, r.result, r.result, r.CutOffValue, r.CutOffValue,
       CASE WHEN c.i % 50 = 7 THEN 'Specimen slightly hemolysed' ELSE '' END, r.Remarks,
       c.EmployeeCode, 1, 0, c.RequestDate + interval '210 minutes'
  FROM tessaly_chunk c
  JOIN laboratory.tbLabResultCutOff r ON r.RequestNum = c.RequestNum
 WHERE c.saved AND c.i % 4 = 1
 ORDER BY c.i, r.RowNumber;

-- Every fiftieth saved cut-off form had its first value telephoned as a
-- critical value, so the laboratory's records of calls grow with it.
INSERT INTO laboratory.tbLabCriticalCall (RequestNum, ItemID, ExamName, PatientValue, CriticalLow, CriticalHigh,
                                          DateOpened, OpenedBy, CalledName, CalledNumber, DateCalled, Means, ReadBack,
                                          RecordedBy, DateRecorded)
SELECT c.RequestNum, r.ItemID, r.ExamName, COALESCE(r.PatientValue, ''), NULL, '50',
       c.RequestDate + interval '3 hours', c.EmployeeCode, 'DR. ELENA MARSH', 'local 4417',
       c.RequestDate + interval '185 minutes', 'TELEPHONE', 'Y', c.EmployeeCode,
       c.RequestDate + interval '186 minutes'
  FROM tessaly_chunk c
  JOIN laboratory.tbLabResultCutOff r ON r.RequestNum = c.RequestNum AND r.RowNumber = 1
 WHERE c.saved AND c.i % 50 = 3
 ORDER BY c.i;

INSERT INTO laboratory.tbLabResultVerification (RequestNum, EmployeeCode, SupervisorId, DateVerified)
SELECT c.RequestNum, c.EmployeeCode, 'SUP01', c.RequestDate + interval '4 hours'
  FROM tessaly_chunk c
 WHERE c.verified
 ORDER BY c.i;
