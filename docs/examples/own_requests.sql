-- A laboratory's own requests for a new embedded laboratory:
--
--   tessaly-host init ~/lab --load docs/examples/own_requests.sql --fax-folder ~/lab/fax
--
-- The file runs after the laboratory's schema and procedures, in one
-- transaction; the patient database is attached as patient_data. Here: the
-- hospital, one patient, one request of two exams, and what analyser "AX1"
-- downloaded for its sample today. db/sqlite/schema.sql describes every
-- table, db/sqlite/demo.sql is a larger example.

INSERT INTO patient_data.tbHospitalInfo (HospitalID, Title, Company, address1, FaxPath)
VALUES (1, 'Clinical Laboratory', 'Harbourside Clinic', '2 Pier Street, Port Elmsley', '/tmp/tessaly-fax');

INSERT INTO patient_data.tbPatient (HospNum, LastName, FirstName, MiddleName, Sex, BirthDate)
VALUES ('P-0001', 'KOVAC', 'MILA', '', 'F', '1988-03-14');

INSERT INTO tbLabSection (SectionID, LabSection) VALUES ('IMM', 'IMMUNOLOGY AND SEROLOGY');
INSERT INTO tbLabSpecimen (SpecimenId, Specimen) VALUES ('SER', 'SERUM');
INSERT INTO tbLabPersonnel (PersonnelID, Name, Position) VALUES ('PA01', 'DR. IRIS VALE', 'PATHOLOGIST');

INSERT INTO tbLabExam (ExamId, ExamName, SectionID, Unit, CutOffValue, NormalValue, SortOrder) VALUES
    ('HBSAG', 'HBsAg (Hepatitis B Surface Antigen)', 'IMM', 'S/CO', '1.00', '< 1.00', 10),
    ('AHCV', 'Anti-HCV', 'IMM', 'S/CO', '1.00', '< 1.00', 20);

INSERT INTO tbLabInstrument (InstrumentID, InstrumentName, Kind) VALUES ('AX1', 'IMMUNOASSAY ANALYSER 1', 'IMMUNOASSAY');

-- Form type 5 and value type 5: the cut-off result report.
INSERT INTO tbLabRequest (RequestNum, RefNum, HospNum, RequestDate, ExamName, SectionID, FormType, ValueType,
                          PathologistID, SpecimenId)
VALUES ('25001', 'R-25-0001', 'P-0001', date('now', 'localtime') || ' 08:00:00', 'HEPATITIS SCREENING', 'IMM',
        '5', '5', 'PA01', 'SER');
INSERT INTO tbLabRequestExam (RequestNum, ExamId, SortOrder) VALUES ('25001', 'HBSAG', 1), ('25001', 'AHCV', 2);

-- The analyser's worklist names the request's sample, 501; its downloads.
-- Flag is the analyser's own flag, as the component knows them: H, L, HH,
-- LL, A, AA or N (normal), or empty for none; the reactive or non-reactive
-- reading comes from the value against CutOffValue, not from the flag.
INSERT INTO tbLabInstrumentHemaWorkList (InstrumentID, refnum, SampleNumber, orderdate, PatientName)
VALUES ('AX1', 'R-25-0001', '501', date('now', 'localtime'), 'KOVAC, MILA');
INSERT INTO tbLabInstrumentDLResult (InstrumentID, SampleNum, ResultDate, PatientName, RefNum, ItemID, TestName,
                                     result, Unit, Flag, CutOffValue) VALUES
    ('AX1', '501', date('now', 'localtime') || ' 09:00:00', 'KOVAC MILA', 'R-25-0001', 'HBSAG', 'HBsAg Qual II',
     '0.31', 'S/CO', 'N', '1.00'),
    ('AX1', '501', date('now', 'localtime') || ' 09:01:00', 'KOVAC MILA', 'R-25-0001', 'AHCV', 'Anti-HCV',
     '0.09', 'S/CO', 'N', '1.00');
