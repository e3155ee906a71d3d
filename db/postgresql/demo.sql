-- Demo laboratory: one hospital, its requests and what the analyser "AX1"
-- ran for them today (its immunoassay downloads come through the import
-- of db/demo/downloads.astm). Every analyser date is relative to today (the
-- server's local date), so the demo is current whenever it is built. The
-- same demo as db/sqlite/demo.sql; db/README.md lists the requests and what
-- each one shows. Load it once, into a laboratory made by schema.sql and
-- procedures.sql.

INSERT INTO patient_data.tbHospitalInfo (HospitalID, Title, Company, address1, address2, TelNo, FaxNo, Email, FaxPath)
VALUES (1, 'Department of Laboratory Medicine', 'St. Brigid''s General Hospital',
        '14 Harbour Road, Port Elmsley', 'Region IV', '+1 555 0100', '+1 555 0101',
        'laboratory@st-brigids.example', '/tmp/tessaly-fax');

INSERT INTO patient_data.tbPatient (HospNum, IDNum, LastName, FirstName, MiddleName, Sex, BirthDate, CivilStatus, BloodType, Address) VALUES
    ('H000101', 'ID-7781', 'O''BRIEN', 'SEAN', 'PATRICK', 'M', '1981-04-12', 'MARRIED', 'O+', '3 Quay Lane, Port Elmsley'),
    ('H000102', 'ID-7782', 'MÜLLER', 'HANS', '', 'M', '1956-11-30', 'WIDOWED', 'A+', 'Lindenstraße 8, Port Elmsley'),
    ('H000103', 'ID-7783', 'PEÑA', 'MARÍA JOSÉ', '', 'F', '1990-02-28', 'SINGLE', 'B+', '21 Calle Mayor, Port Elmsley'),
    ('H000104', 'ID-7784', 'DVOŘÁKOVÁ', 'ŽOFIE', '', 'F', '1995-07-01', 'SINGLE', 'AB-', '5 Vine Street, Port Elmsley'),
    ('H000105', 'ID-7785', 'NAKAMURA', 'KEN', '', 'M', '1972-09-09', 'MARRIED', 'O-', '77 Hill Road, Port Elmsley');

INSERT INTO laboratory.tbLabSection (SectionID, LabSection) VALUES
    ('IMM', 'IMMUNOLOGY AND SEROLOGY'),
    ('CLM', 'CLINICAL MICROSCOPY'),
    ('HEM', 'HEMATOLOGY');

INSERT INTO laboratory.tbLabSpecimen (SpecimenId, Specimen) VALUES
    ('SER', 'SERUM'),
    ('URN', 'URINE'),
    ('WB', 'WHOLE BLOOD');

INSERT INTO laboratory.tbLabPersonnel (PersonnelID, Name, Position) VALUES
    ('DR001', 'DR. ELENA MARSH', 'ATTENDING PHYSICIAN'),
    ('DR002', 'DR. OMAR HADDAD', 'ATTENDING PHYSICIAN'),
    ('PA001', 'DR. FRANCIS O''HARE, FPSP', 'PATHOLOGIST'),
    ('RD001', 'DR. LUCIA ÅSTRÖM', 'READER'),
    ('PH001', 'DR. OMAR HADDAD', 'PHYSICIAN'),
    ('RS001', 'DR. PRIYA NAIR', 'RESIDENT'),
    ('MT001', 'JOANA SILVA, RMT', 'MEDICAL TECHNOLOGIST'),
    ('MT002', 'PETER KOWALSKI, RMT', 'MEDICAL TECHNOLOGIST'),
    ('MT01', 'ANA REYES, RMT', 'MEDICAL TECHNOLOGIST'),
    ('SUP01', 'GRACE ADEYEMI, RMT', 'SUPERVISOR');

INSERT INTO laboratory.tbLabExam (ExamId, ExamName, SectionID, Unit, CutOffValue, NormalValue, SortOrder) VALUES
    ('HBSAG', 'HBsAg (Hepatitis B Surface Antigen)', 'IMM', 'S/CO', '1.00', '< 1.00', 10),
    ('AHCV', 'Anti-HCV', 'IMM', 'S/CO', '1.00', '< 1.00', 20),
    ('HIVAG', 'HIV Ag/Ab Combo', 'IMM', 'S/CO', '1.00', '< 1.00', 30),
    ('AHBS', 'Anti-HBs', 'IMM', 'mIU/mL', '10.00', '>= 10.00', 40),
    ('HBEAG', 'HBeAg', 'IMM', 'S/CO', '1.00', '< 1.00', 50),
    ('TSH', 'TSH', 'IMM', 'µIU/mL', NULL, '0.35 - 4.94', 60),
    ('FT4', 'Free T4', 'IMM', 'ng/dL', NULL, '0.70 - 1.48', 70),
    ('BHCG', 'Total β-hCG (Serum)', 'IMM', 'mIU/mL', '5.00', '< 5.00', 80),
    ('HCGU', 'Pregnancy Test (Urine hCG)', 'CLM', '', NULL, 'NEGATIVE', 90),
    ('HEPP', 'Hepatitis Profile', 'IMM', '', NULL, NULL, 100),
    ('THYP', 'Thyroid Profile', 'IMM', '', NULL, NULL, 110);

INSERT INTO laboratory.tbLabInstrument (InstrumentID, InstrumentName, Kind) VALUES
    ('AX1', 'IMMUNOASSAY ANALYSER 1', 'IMMUNOASSAY'),
    ('AX2', 'IMMUNOASSAY ANALYSER 2', 'IMMUNOASSAY');

INSERT INTO laboratory.tbLabRequest (RequestNum, RefNum, HospNum, RequestDate, RoomId, Class, Ward, DoctorID, Rush,
                          Transplant, Dialysis, OrNum, ExamName, SectionID, code, FormType, ValueType,
                          PathologistID, SpecimenId, ReaderID, PhysicianID, SupExamID, ResidentId) VALUES
    ('24001', 'R-24-1001', 'H000101', (current_date + time '07:30:00'), '301-B', 'PAY', 'MEDICAL WARD',
     'DR001', 'Y', 'N', 'N', 'OR-55101', 'HEPATITIS AND HIV SCREENING', 'IMM', 'IMM-SCR', '5', '5',
     'PA001', 'SER', 'RD001', 'PH001', NULL, 'RS001'),
    ('24006', 'R-24-1001', 'H000101', (current_date + time '07:31:00'), '301-B', 'PAY', 'MEDICAL WARD',
     'DR001', 'N', 'N', 'N', 'OR-55101', 'ANTI-HBs TITRE', 'IMM', 'IMM-AHBS', '5', '5',
     'PA001', 'SER', 'RD001', 'PH001', NULL, 'RS001'),
    ('24002', 'R-24-1002', 'H000102', (current_date + time '07:45:00'), '210-A', 'SERVICE', 'SURGICAL WARD',
     'DR002', 'N', 'Y', 'N', 'OR-55102', 'PRE-TRANSPLANT SCREENING', 'IMM', 'IMM-SCR', '5', '5',
     'PA001', 'SER', 'RD001', 'PH001', NULL, 'RS001'),
    ('24003', 'R-24-1003', 'H000103', (current_date + time '08:00:00'), '118', 'PAY', 'OBSTETRIC WARD',
     'DR001', 'N', 'N', 'Y', 'OR-55103', 'HEPATITIS PROFILE', 'IMM', 'IMM-HEPP', 'P', '5',
     'PA001', 'SER', 'RD001', 'PH001', 'HEPP', 'RS001'),
    ('24004', 'R-24-1004', 'H000104', (current_date + time '08:10:00'), 'ER-2', 'SERVICE', 'EMERGENCY',
     'DR002', 'Y', 'N', 'N', 'OR-55104', 'PREGNANCY TESTS', 'CLM', 'CLM-HCG', 'D', 'D',
     'PA001', 'URN', 'RD001', 'PH001', NULL, 'RS001'),
    ('24005', 'R-24-1005', 'H000105', (current_date + time '08:20:00'), 'OPD', 'PAY', 'OUT-PATIENT',
     'DR002', 'N', 'N', 'N', 'OR-55105', 'THYROID PROFILE', 'IMM', 'IMM-THYP', 'P', 'D',
     'PA001', 'SER', 'RD001', 'PH001', 'THYP', 'RS001');

INSERT INTO laboratory.tbLabRequestExam (RequestNum, ExamId, SortOrder) VALUES
    ('24001', 'HBSAG', 1), ('24001', 'AHCV', 2), ('24001', 'HIVAG', 3),
    ('24006', 'AHBS', 1),
    ('24002', 'HBSAG', 1), ('24002', 'AHCV', 2),
    ('24003', 'HBSAG', 1), ('24003', 'AHBS', 2), ('24003', 'HBEAG', 3),
    ('24004', 'BHCG', 1), ('24004', 'HCGU', 2),
    ('24005', 'TSH', 1), ('24005', 'FT4', 2);

-- Delivery marks: 24001 by fax, 24002 by e-mail; 24005's marks are no
-- marks ("y" and "YES"); 24004 and 24006 have no master row.
INSERT INTO laboratory.tbLabMaster (RequestNum, FaxResult, EmailResult, EmailAddress, FaxNumber) VALUES
    ('24001', 'Y', 'N', NULL, '+1 555 0199'),
    ('24002', 'N', 'Y', 'dr.haddad@clinic.example', NULL),
    ('24003', 'N', 'N', NULL, NULL),
    ('24005', 'y', 'YES', NULL, NULL);

-- 24002 and 24003 have been logged and saved; 24003 is verified.
INSERT INTO laboratory.tbLabLogbook (RequestNum, Remarks, EmployeeCode, DateSubmitted, LRALogged, AccessionNum, DateLogged) VALUES
    ('24002', '', 'MT001', (current_date + time '08:05:00'), (current_date + time '08:10:00'),
     '102', (current_date + time '09:00:00')),
    ('24003', '', 'MT002', (current_date + time '08:15:00'), (current_date + time '08:20:00'),
     '103', (current_date + time '09:10:00'));

INSERT INTO laboratory.tbLabResultCutOff (RequestNum, RowNumber, ItemID, FormType, ExamName, PatientValue, CutOffValue,
                               result, Remarks, AccessionNum, DateSubmitted, LRALogged, DateSaved) VALUES
    ('24002', 1, 'HBSAG', '5', 'HBsAg (Hepatitis B Surface Antigen)', '0.42', '1.00', 'NON-REACTIVE',
     'Specimen slightly hemolysed', '102', (current_date + time '08:05:00'),
     (current_date + time '08:10:00'), (current_date + time '09:00:00')),
    ('24002', 2, 'AHCV', '5', 'Anti-HCV', '0.08', '1.00', 'NON-REACTIVE',
     'Specimen slightly hemolysed', '102', (current_date + time '08:05:00'),
     (current_date + time '08:10:00'), (current_date + time '09:00:00')),
    ('24003', 1, 'HBSAG', 'P', 'HBsAg (Hepatitis B Surface Antigen)', '0.35', '1.00', 'NON-REACTIVE',
     'Patient''s second sample', '103', (current_date + time '08:15:00'),
     (current_date + time '08:20:00'), (current_date + time '09:10:00')),
    ('24003', 2, 'AHBS', 'P', 'Anti-HBs', '125.60', '10.00', 'REACTIVE',
     'Patient''s second sample', '103', (current_date + time '08:15:00'),
     (current_date + time '08:20:00'), (current_date + time '09:10:00')),
    ('24003', 3, 'HBEAG', 'P', 'HBeAg', '0.21', '1.00', 'NON-REACTIVE',
     'Patient''s second sample', '103', (current_date + time '08:15:00'),
     (current_date + time '08:20:00'), (current_date + time '09:10:00'));

-- 24007's verification, which its correction below clears, is the older one:
-- the identities the laboratory hands out next are alike on every engine.
INSERT INTO laboratory.tbLabResultVerification (RequestNum, EmployeeCode, SupervisorId, DateVerified) VALUES
    ('24007', 'MT002', 'SUP01', (current_date + time '09:40:00'));
INSERT INTO laboratory.tbLabResultVerification (RequestNum, EmployeeCode, SupervisorId, DateVerified) VALUES
    ('24003', 'MT002', 'SUP01', (current_date + time '09:30:00'));

-- Analyser worklist: 24001 (and 24006, same order) on sample 101, 24003 on 103.
INSERT INTO laboratory.tbLabInstrumentHemaWorkList (InstrumentID, refnum, SampleNumber, orderdate, PatientName) VALUES
    ('AX1', 'R-24-1001', '101', current_date, 'O''BRIEN, SEAN PATRICK'),
    ('AX1', 'R-24-1003', '103', current_date, 'PEÑA, MARÍA JOSÉ');

-- Hematology runs: 24002 is found through its run of sample 102 (it has no
-- worklist row). The run of sample 205 came without RefNum, so it links no
-- request until a save marks it. Yesterday's 101 and AX2's 101 belong to
-- other patients.
INSERT INTO laboratory.tbLabInstrumentDLHemaResult (InstrumentID, refnum, SampleNum, Resultdate, PatientName, WBC, RBC, HGB, HCT, PLT) VALUES
    ('AX1', 'R-24-1001', '101', (current_date + time '08:40:00'), 'O''BRIEN SEAN PATRICK', '7.2', '4.85', '14.6', '0.43', '250'),
    ('AX1', 'R-24-1002', '102', (current_date + time '08:42:00'), 'MÜLLER HANS', '5.9', '4.40', '13.1', '0.39', '198'),
    ('AX1', 'R-24-1003', '103', (current_date + time '08:44:00'), 'PEÑA MARÍA JOSÉ', '9.8', '3.95', '11.2', '0.34', '301'),
    ('AX1', NULL, '205', (current_date + time '10:10:00'), 'DVOŘÁKOVÁ ŽOFIE', '8.3', '4.12', '12.4', '0.37', '265'),
    ('AX1', 'R-23-0999', '101', (current_date - 1 + time '15:00:00'), 'SANTOS ANA', '6.1', '4.50', '13.8', '0.41', '220'),
    ('AX2', 'R-24-0888', '101', (current_date + time '09:05:00'), 'LINDQVIST ERIK', '4.4', '5.01', '15.2', '0.46', '180');

-- Immunoassay results come through the analyser import, not from this
-- script: db/demo/downloads.astm holds the messages the analysers AX1 and
-- AX2 sent, which `tessaly-host init --server --demo` and the tests' demo laboratories import
-- after it, dated today as the rows above (db/README.md, "Demo laboratory").

-- 24007: an Anti-HBs titre of MÜLLER, HANS saved by MT001 and verified, then
-- corrected by the analyser middleware (not through the result entry): the
-- laboratory's trigger records the change, clears the verification and the
-- request is amended; its report prints AMENDED with the prior value.
INSERT INTO laboratory.tbLabRequest (RequestNum, RefNum, HospNum, RequestDate, RoomId, Class, Ward, DoctorID, Rush,
                                     Transplant, Dialysis, OrNum, ExamName, SectionID, code, FormType, ValueType,
                                     PathologistID, SpecimenId, ReaderID, PhysicianID, SupExamID, ResidentId) VALUES
    ('24007', 'R-24-1002', 'H000102', (current_date + time '07:46:00'), '210-A', 'SERVICE', 'SURGICAL WARD',
     'DR002', 'N', 'Y', 'N', 'OR-55102', 'ANTI-HBs TITRE', 'IMM', 'IMM-AHBS', '5', '5',
     'PA001', 'SER', 'RD001', 'PH001', NULL, 'RS001');
INSERT INTO laboratory.tbLabRequestExam (RequestNum, ExamId, SortOrder) VALUES ('24007', 'AHBS', 1);
INSERT INTO laboratory.tbLabLogbook (RequestNum, Remarks, EmployeeCode, DateSubmitted, LRALogged, AccessionNum, DateLogged) VALUES
    ('24007', '', 'MT001', (current_date + time '08:06:00'), (current_date + time '08:11:00'),
     '107', (current_date + time '09:02:00'));
INSERT INTO laboratory.tbLabResultCutOff (RequestNum, RowNumber, ItemID, FormType, ExamName, PatientValue, CutOffValue,
                                          result, Remarks, AccessionNum, DateSubmitted, LRALogged, DateSaved) VALUES
    ('24007', 1, 'AHBS', '5', 'Anti-HBs', '8.40', '10.00', 'NON-REACTIVE', 'Post-vaccination titre', '107',
     (current_date + time '08:06:00'), (current_date + time '08:11:00'), (current_date + time '09:02:00'));
UPDATE laboratory.tbLabResultCutOff SET PatientValue = '12.40', result = 'REACTIVE'
 WHERE RequestNum = '24007' AND RowNumber = 1;

-- Critical limits and 24008: a TSH of PEÑA, MARÍA JOSÉ far above its
-- critical limit, saved by MT001, telephoned to the requesting doctor and
-- read back; not verified yet.
INSERT INTO laboratory.tbLabExamLimit (ItemID, CriticalLow, CriticalHigh, ReferenceLow, ReferenceHigh) VALUES
    ('TSH', NULL, 50, 0.35, 4.94),
    ('FT4', 0.3, 5, 0.70, 1.48);
-- TSH reference intervals: children of either sex, men, women up to 65
-- and women from 65.
INSERT INTO laboratory.tbLabReferenceInterval (ItemID, Sex, AgeFromYears, AgeToYears, Low, High) VALUES
    ('TSH', '', NULL, 18, 0.70, 6.00),
    ('TSH', 'M', 18, NULL, 0.35, 4.94),
    ('TSH', 'F', 18, 65, 0.40, 4.50),
    ('TSH', 'F', 65, NULL, 0.40, 6.00);
INSERT INTO laboratory.tbLabRequest (RequestNum, RefNum, HospNum, RequestDate, RoomId, Class, Ward, DoctorID, Rush,
                          Transplant, Dialysis, OrNum, ExamName, SectionID, code, FormType, ValueType,
                          PathologistID, SpecimenId, ReaderID, PhysicianID, SupExamID, ResidentId) VALUES
    ('24008', 'R-24-1008', 'H000103', (current_date + time '08:20:00'), '118', 'PAY', 'OBSTETRIC WARD',
     'DR001', 'Y', 'N', 'N', 'OR-55108', 'TSH', 'IMM', 'IMM-TSH', '5', '5',
     'PA001', 'SER', 'RD001', 'PH001', NULL, 'RS001');
INSERT INTO laboratory.tbLabRequestExam (RequestNum, ExamId, SortOrder) VALUES ('24008', 'TSH', 1);
INSERT INTO laboratory.tbLabLogbook (RequestNum, Remarks, EmployeeCode, DateSubmitted, LRALogged, AccessionNum, DateLogged) VALUES
    ('24008', '', 'MT001', (current_date + time '08:25:00'), (current_date + time '08:30:00'),
     '108', (current_date + time '09:20:00'));
INSERT INTO laboratory.tbLabResultCutOff (RequestNum, RowNumber, ItemID, FormType, ExamName, PatientValue, CutOffValue,
                                          result, Remarks, AccessionNum, DateSubmitted, LRALogged, DateSaved) VALUES
    ('24008', 1, 'TSH', '5', 'TSH', '98.50', '', 'HIGH', '', '108',
     (current_date + time '08:25:00'), (current_date + time '08:30:00'), (current_date + time '09:20:00'));
INSERT INTO laboratory.tbLabCriticalCall (RequestNum, ItemID, ExamName, PatientValue, CriticalLow, CriticalHigh,
                                          DateOpened, OpenedBy, CalledName, CalledNumber, DateCalled, Means, ReadBack,
                                          RecordedBy, DateRecorded) VALUES
    ('24008', 'TSH', 'TSH', '98.50', NULL, '50', (current_date + time '09:25:00'), 'MT001',
     'DR. ELENA MARSH', 'local 4417', (current_date + time '09:32:00'), 'TELEPHONE', 'Y', 'MT001',
     (current_date + time '09:34:00'));

-- Autoverification: 24020, an Anti-HBs titre of MÜLLER, HANS saved by MT001
-- today (12.40), is held by the delta check of rule 1 against his verified
-- 8.40 of two days ago (24021): a change of 48 % over the 20 % the rule
-- allows within 7 days.
INSERT INTO laboratory.tbLabAutoVerifyRule (RuleID, ItemID, RuleKind, DeltaDays, DeltaPercent, Description) VALUES
    (1, 'AHBS', 'DELTA', 7, 20, 'Anti-HBs titre changed by more than 20 % within a week');
ALTER TABLE laboratory.tbLabAutoVerifyRule ALTER COLUMN RuleID RESTART WITH 2;
INSERT INTO laboratory.tbLabRequest (RequestNum, RefNum, HospNum, RequestDate, RoomId, Class, Ward, DoctorID, Rush,
                                     Transplant, Dialysis, OrNum, ExamName, SectionID, code, FormType, ValueType,
                                     PathologistID, SpecimenId, ReaderID, PhysicianID, SupExamID, ResidentId) VALUES
    ('24021', 'R-24-1021', 'H000102', (current_date - 2 + time '07:40:00'), '210-A', 'SERVICE',
     'SURGICAL WARD', 'DR002', 'N', 'Y', 'N', 'OR-55121', 'ANTI-HBs TITRE', 'IMM', 'IMM-AHBS', '5', '5',
     'PA001', 'SER', 'RD001', 'PH001', NULL, 'RS001'),
    ('24020', 'R-24-1020', 'H000102', (current_date + time '07:48:00'), '210-A', 'SERVICE',
     'SURGICAL WARD', 'DR002', 'N', 'Y', 'N', 'OR-55120', 'ANTI-HBs TITRE', 'IMM', 'IMM-AHBS', '5', '5',
     'PA001', 'SER', 'RD001', 'PH001', NULL, 'RS001');
INSERT INTO laboratory.tbLabRequestExam (RequestNum, ExamId, SortOrder) VALUES ('24021', 'AHBS', 1), ('24020', 'AHBS', 1);
INSERT INTO laboratory.tbLabLogbook (RequestNum, Remarks, EmployeeCode, DateSubmitted, LRALogged, AccessionNum, DateLogged) VALUES
    ('24021', '', 'MT001', (current_date - 2 + time '08:00:00'), (current_date - 2 + time '08:05:00'), '121',
     (current_date - 2 + time '09:00:00')),
    ('24020', '', 'MT001', (current_date + time '08:07:00'), (current_date + time '08:12:00'), '120',
     (current_date + time '09:05:00'));
INSERT INTO laboratory.tbLabResultCutOff (RequestNum, RowNumber, ItemID, FormType, ExamName, PatientValue, CutOffValue,
                                          result, Remarks, AccessionNum, DateSubmitted, LRALogged, DateSaved) VALUES
    ('24021', 1, 'AHBS', '5', 'Anti-HBs', '8.40', '10.00', 'NON-REACTIVE', '', '121',
     (current_date - 2 + time '08:00:00'), (current_date - 2 + time '08:05:00'), (current_date - 2 + time '09:00:00')),
    ('24020', 1, 'AHBS', '5', 'Anti-HBs', '12.40', '10.00', 'REACTIVE', '', '120',
     (current_date + time '08:07:00'), (current_date + time '08:12:00'), (current_date + time '09:05:00'));
INSERT INTO laboratory.tbLabResultVerification (RequestNum, EmployeeCode, SupervisorId, DateVerified) VALUES
    ('24021', 'MT002', 'SUP01', (current_date - 2 + time '09:30:00'));
