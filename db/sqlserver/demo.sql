-- Demo laboratory: one hospital, its requests and what the analyser "AX1"
-- ran for them today (its immunoassay downloads come through the import
-- of db/demo/downloads.astm). Every analyser date is relative to today (the
-- server's local date), so the demo is current whenever it is built. The
-- same demo as db/sqlite/demo.sql; db/README.md lists the requests and what
-- each one shows. Load it once, into a laboratory made by schema.sql and
-- procedures.sql:
--   sqlcmd -S SERVER -E -b -i demo.sql
-- One batch: the two day texts below are its variables.

SET NOCOUNT ON;
SET XACT_ABORT ON;
BEGIN TRANSACTION;

DECLARE @today char(10) = CONVERT(char(10), SYSDATETIME(), 23);
DECLARE @yesterday char(10) = CONVERT(char(10), DATEADD(day, -1, SYSDATETIME()), 23);

INSERT INTO patient_data.dbo.tbHospitalInfo (HospitalID, Title, Company, address1, address2, TelNo, FaxNo, Email, FaxPath)
VALUES (1, N'Department of Laboratory Medicine', N'St. Brigid''s General Hospital',
        N'14 Harbour Road, Port Elmsley', N'Region IV', N'+1 555 0100', N'+1 555 0101',
        N'laboratory@st-brigids.example', N'/tmp/tessaly-fax');

INSERT INTO patient_data.dbo.tbPatient (HospNum, IDNum, LastName, FirstName, MiddleName, Sex, BirthDate, CivilStatus, BloodType, Address) VALUES
    (N'H000101', N'ID-7781', N'O''BRIEN', N'SEAN', N'PATRICK', N'M', N'1981-04-12', N'MARRIED', N'O+', N'3 Quay Lane, Port Elmsley'),
    (N'H000102', N'ID-7782', N'MÜLLER', N'HANS', N'', N'M', N'1956-11-30', N'WIDOWED', N'A+', N'Lindenstraße 8, Port Elmsley'),
    (N'H000103', N'ID-7783', N'PEÑA', N'MARÍA JOSÉ', N'', N'F', N'1990-02-28', N'SINGLE', N'B+', N'21 Calle Mayor, Port Elmsley'),
    (N'H000104', N'ID-7784', N'DVOŘÁKOVÁ', N'ŽOFIE', N'', N'F', N'1995-07-01', N'SINGLE', N'AB-', N'5 Vine Street, Port Elmsley'),
    (N'H000105', N'ID-7785', N'NAKAMURA', N'KEN', N'', N'M', N'1972-09-09', N'MARRIED', N'O-', N'77 Hill Road, Port Elmsley');

INSERT INTO LABORATORY.dbo.tbLabSection (SectionID, LabSection) VALUES
    (N'IMM', N'IMMUNOLOGY AND SEROLOGY'),
    (N'CLM', N'CLINICAL MICROSCOPY'),
    (N'HEM', N'HEMATOLOGY');

INSERT INTO LABORATORY.dbo.tbLabSpecimen (SpecimenId, Specimen) VALUES
    (N'SER', N'SERUM'),
    (N'URN', N'URINE'),
    (N'WB', N'WHOLE BLOOD');

INSERT INTO LABORATORY.dbo.tbLabPersonnel (PersonnelID, Name, Position) VALUES
    (N'DR001', N'DR. ELENA MARSH', N'ATTENDING PHYSICIAN'),
    (N'DR002', N'DR. OMAR HADDAD', N'ATTENDING PHYSICIAN'),
    (N'PA001', N'DR. FRANCIS O''HARE, FPSP', N'PATHOLOGIST'),
    (N'RD001', N'DR. LUCIA ÅSTRÖM', N'READER'),
    (N'PH001', N'DR. OMAR HADDAD', N'PHYSICIAN'),
    (N'RS001', N'DR. PRIYA NAIR', N'RESIDENT'),
    (N'MT001', N'JOANA SILVA, RMT', N'MEDICAL TECHNOLOGIST'),
    (N'MT002', N'PETER KOWALSKI, RMT', N'MEDICAL TECHNOLOGIST'),
    (N'MT01', N'ANA REYES, RMT', N'MEDICAL TECHNOLOGIST'),
    (N'SUP01', N'GRACE ADEYEMI, RMT', N'SUPERVISOR');

INSERT INTO LABORATORY.dbo.tbLabExam (ExamId, ExamName, SectionID, Unit, CutOffValue, NormalValue, SortOrder) VALUES
    (N'HBSAG', N'HBsAg (Hepatitis B Surface Antigen)', N'IMM', N'S/CO', N'1.00', N'< 1.00', 10),
    (N'AHCV', N'Anti-HCV', N'IMM', N'S/CO', N'1.00', N'< 1.00', 20),
    (N'HIVAG', N'HIV Ag/Ab Combo', N'IMM', N'S/CO', N'1.00', N'< 1.00', 30),
    (N'AHBS', N'Anti-HBs', N'IMM', N'mIU/mL', N'10.00', N'>= 10.00', 40),
    (N'HBEAG', N'HBeAg', N'IMM', N'S/CO', N'1.00', N'< 1.00', 50),
    (N'TSH', N'TSH', N'IMM', N'µIU/mL', NULL, N'0.35 - 4.94', 60),
    (N'FT4', N'Free T4', N'IMM', N'ng/dL', NULL, N'0.70 - 1.48', 70),
    (N'BHCG', N'Total β-hCG (Serum)', N'IMM', N'mIU/mL', N'5.00', N'< 5.00', 80),
    (N'HCGU', N'Pregnancy Test (Urine hCG)', N'CLM', N'', NULL, N'NEGATIVE', 90),
    (N'HEPP', N'Hepatitis Profile', N'IMM', N'', NULL, NULL, 100),
    (N'THYP', N'Thyroid Profile', N'IMM', N'', NULL, NULL, 110);

INSERT INTO LABORATORY.dbo.tbLabInstrument (InstrumentID, InstrumentName, Kind) VALUES
    (N'AX1', N'IMMUNOASSAY ANALYSER 1', N'IMMUNOASSAY'),
    (N'AX2', N'IMMUNOASSAY ANALYSER 2', N'IMMUNOASSAY');

INSERT INTO LABORATORY.dbo.tbLabRequest (RequestNum, RefNum, HospNum, RequestDate, RoomId, Class, Ward, DoctorID, Rush,
                          Transplant, Dialysis, OrNum, ExamName, SectionID, code, FormType, ValueType,
                          PathologistID, SpecimenId, ReaderID, PhysicianID, SupExamID, ResidentId) VALUES
    (N'24001', N'R-24-1001', N'H000101', CAST(@today + N' 07:30:00' AS datetime2(0)), N'301-B', N'PAY', N'MEDICAL WARD',
     N'DR001', N'Y', N'N', N'N', N'OR-55101', N'HEPATITIS AND HIV SCREENING', N'IMM', N'IMM-SCR', N'5', N'5',
     N'PA001', N'SER', N'RD001', N'PH001', NULL, N'RS001'),
    (N'24006', N'R-24-1001', N'H000101', CAST(@today + N' 07:31:00' AS datetime2(0)), N'301-B', N'PAY', N'MEDICAL WARD',
     N'DR001', N'N', N'N', N'N', N'OR-55101', N'ANTI-HBs TITRE', N'IMM', N'IMM-AHBS', N'5', N'5',
     N'PA001', N'SER', N'RD001', N'PH001', NULL, N'RS001'),
    (N'24002', N'R-24-1002', N'H000102', CAST(@today + N' 07:45:00' AS datetime2(0)), N'210-A', N'SERVICE', N'SURGICAL WARD',
     N'DR002', N'N', N'Y', N'N', N'OR-55102', N'PRE-TRANSPLANT SCREENING', N'IMM', N'IMM-SCR', N'5', N'5',
     N'PA001', N'SER', N'RD001', N'PH001', NULL, N'RS001'),
    (N'24003', N'R-24-1003', N'H000103', CAST(@today + N' 08:00:00' AS datetime2(0)), N'118', N'PAY', N'OBSTETRIC WARD',
     N'DR001', N'N', N'N', N'Y', N'OR-55103', N'HEPATITIS PROFILE', N'IMM', N'IMM-HEPP', N'P', N'5',
     N'PA001', N'SER', N'RD001', N'PH001', N'HEPP', N'RS001'),
    (N'24004', N'R-24-1004', N'H000104', CAST(@today + N' 08:10:00' AS datetime2(0)), N'ER-2', N'SERVICE', N'EMERGENCY',
     N'DR002', N'Y', N'N', N'N', N'OR-55104', N'PREGNANCY TESTS', N'CLM', N'CLM-HCG', N'D', N'D',
     N'PA001', N'URN', N'RD001', N'PH001', NULL, N'RS001'),
    (N'24005', N'R-24-1005', N'H000105', CAST(@today + N' 08:20:00' AS datetime2(0)), N'OPD', N'PAY', N'OUT-PATIENT',
     N'DR002', N'N', N'N', N'N', N'OR-55105', N'THYROID PROFILE', N'IMM', N'IMM-THYP', N'P', N'D',
     N'PA001', N'SER', N'RD001', N'PH001', N'THYP', N'RS001');

INSERT INTO LABORATORY.dbo.tbLabRequestExam (RequestNum, ExamId, SortOrder) VALUES
    (N'24001', N'HBSAG', 1), (N'24001', N'AHCV', 2), (N'24001', N'HIVAG', 3),
    (N'24006', N'AHBS', 1),
    (N'24002', N'HBSAG', 1), (N'24002', N'AHCV', 2),
    (N'24003', N'HBSAG', 1), (N'24003', N'AHBS', 2), (N'24003', N'HBEAG', 3),
    (N'24004', N'BHCG', 1), (N'24004', N'HCGU', 2),
    (N'24005', N'TSH', 1), (N'24005', N'FT4', 2);

-- Delivery marks: 24001 by fax, 24002 by e-mail; 24005's marks are no
-- marks ("y" and "YES"); 24004 and 24006 have no master row.
INSERT INTO LABORATORY.dbo.tbLabMaster (RequestNum, FaxResult, EmailResult, EmailAddress, FaxNumber) VALUES
    (N'24001', N'Y', N'N', NULL, N'+1 555 0199'),
    (N'24002', N'N', N'Y', N'dr.haddad@clinic.example', NULL),
    (N'24003', N'N', N'N', NULL, NULL),
    (N'24005', N'y', N'YES', NULL, NULL);

-- 24002 and 24003 have been logged and saved; 24003 is verified.
INSERT INTO LABORATORY.dbo.tbLabLogbook (RequestNum, Remarks, EmployeeCode, DateSubmitted, LRALogged, AccessionNum, DateLogged) VALUES
    (N'24002', N'', N'MT001', CAST(@today + N' 08:05:00' AS datetime2(0)), CAST(@today + N' 08:10:00' AS datetime2(0)),
     N'102', CAST(@today + N' 09:00:00' AS datetime2(0))),
    (N'24003', N'', N'MT002', CAST(@today + N' 08:15:00' AS datetime2(0)), CAST(@today + N' 08:20:00' AS datetime2(0)),
     N'103', CAST(@today + N' 09:10:00' AS datetime2(0)));

INSERT INTO LABORATORY.dbo.tbLabResultCutOff (RequestNum, RowNumber, ItemID, FormType, ExamName, PatientValue, CutOffValue,
                               result, Remarks, AccessionNum, DateSubmitted, LRALogged, DateSaved) VALUES
    (N'24002', 1, N'HBSAG', N'5', N'HBsAg (Hepatitis B Surface Antigen)', N'0.42', N'1.00', N'NON-REACTIVE',
     N'Specimen slightly hemolysed', N'102', CAST(@today + N' 08:05:00' AS datetime2(0)),
     CAST(@today + N' 08:10:00' AS datetime2(0)), CAST(@today + N' 09:00:00' AS datetime2(0))),
    (N'24002', 2, N'AHCV', N'5', N'Anti-HCV', N'0.08', N'1.00', N'NON-REACTIVE',
     N'Specimen slightly hemolysed', N'102', CAST(@today + N' 08:05:00' AS datetime2(0)),
     CAST(@today + N' 08:10:00' AS datetime2(0)), CAST(@today + N' 09:00:00' AS datetime2(0))),
    (N'24003', 1, N'HBSAG', N'P', N'HBsAg (Hepatitis B Surface Antigen)', N'0.35', N'1.00', N'NON-REACTIVE',
     N'Patient''s second sample', N'103', CAST(@today + N' 08:15:00' AS datetime2(0)),
     CAST(@today + N' 08:20:00' AS datetime2(0)), CAST(@today + N' 09:10:00' AS datetime2(0))),
    (N'24003', 2, N'AHBS', N'P', N'Anti-HBs', N'125.60', N'10.00', N'REACTIVE',
     N'Patient''s second sample', N'103', CAST(@today + N' 08:15:00' AS datetime2(0)),
     CAST(@today + N' 08:20:00' AS datetime2(0)), CAST(@today + N' 09:10:00' AS datetime2(0))),
    (N'24003', 3, N'HBEAG', N'P', N'HBeAg', N'0.21', N'1.00', N'NON-REACTIVE',
     N'Patient''s second sample', N'103', CAST(@today + N' 08:15:00' AS datetime2(0)),
     CAST(@today + N' 08:20:00' AS datetime2(0)), CAST(@today + N' 09:10:00' AS datetime2(0)));

-- 24007's verification, which its correction below clears, is the older one:
-- the identities the laboratory hands out next are alike on every engine.
INSERT INTO LABORATORY.dbo.tbLabResultVerification (RequestNum, EmployeeCode, SupervisorId, DateVerified) VALUES
    (N'24007', N'MT002', N'SUP01', CAST(@today + N' 09:40:00' AS datetime2(0)));
INSERT INTO LABORATORY.dbo.tbLabResultVerification (RequestNum, EmployeeCode, SupervisorId, DateVerified) VALUES
    (N'24003', N'MT002', N'SUP01', CAST(@today + N' 09:30:00' AS datetime2(0)));

-- Analyser worklist: 24001 (and 24006, same order) on sample 101, 24003 on 103.
INSERT INTO LABORATORY.dbo.tbLabInstrumentHemaWorkList (InstrumentID, refnum, SampleNumber, orderdate, PatientName) VALUES
    (N'AX1', N'R-24-1001', N'101', CAST(@today AS date), N'O''BRIEN, SEAN PATRICK'),
    (N'AX1', N'R-24-1003', N'103', CAST(@today AS date), N'PEÑA, MARÍA JOSÉ');

-- Hematology runs: 24002 is found through its run of sample 102 (it has no
-- worklist row). The run of sample 205 came without RefNum, so it links no
-- request until a save marks it. Yesterday's 101 and AX2's 101 belong to
-- other patients.
INSERT INTO LABORATORY.dbo.tbLabInstrumentDLHemaResult (InstrumentID, refnum, SampleNum, Resultdate, PatientName, WBC, RBC, HGB, HCT, PLT) VALUES
    (N'AX1', N'R-24-1001', N'101', CAST(@today + N' 08:40:00' AS datetime2(0)), N'O''BRIEN SEAN PATRICK', N'7.2', N'4.85', N'14.6', N'0.43', N'250'),
    (N'AX1', N'R-24-1002', N'102', CAST(@today + N' 08:42:00' AS datetime2(0)), N'MÜLLER HANS', N'5.9', N'4.40', N'13.1', N'0.39', N'198'),
    (N'AX1', N'R-24-1003', N'103', CAST(@today + N' 08:44:00' AS datetime2(0)), N'PEÑA MARÍA JOSÉ', N'9.8', N'3.95', N'11.2', N'0.34', N'301'),
    (N'AX1', NULL, N'205', CAST(@today + N' 10:10:00' AS datetime2(0)), N'DVOŘÁKOVÁ ŽOFIE', N'8.3', N'4.12', N'12.4', N'0.37', N'265'),
    (N'AX1', N'R-23-0999', N'101', CAST(@yesterday + N' 15:00:00' AS datetime2(0)), N'SANTOS ANA', N'6.1', N'4.50', N'13.8', N'0.41', N'220'),
    (N'AX2', N'R-24-0888', N'101', CAST(@today + N' 09:05:00' AS datetime2(0)), N'LINDQVIST ERIK', N'4.4', N'5.01', N'15.2', N'0.46', N'180');

-- Immunoassay results come through the analyser import, not from this
-- script: db/demo/downloads.astm holds the messages the analysers AX1 and
-- AX2 sent (db/README.md, "Demo laboratory"). Once this script has run,
--   tessaly-host import --today db/demo/downloads.astm
-- with the component's settings on this laboratory takes them in, dated
-- today as the rows above.

-- 24007: an Anti-HBs titre of MÜLLER, HANS saved by MT001 and verified, then
-- corrected by the analyser middleware (not through the result entry): the
-- laboratory's trigger records the change, clears the verification and the
-- request is amended; its report prints AMENDED with the prior value.
INSERT INTO LABORATORY.dbo.tbLabRequest (RequestNum, RefNum, HospNum, RequestDate, RoomId, Class, Ward, DoctorID, Rush,
                                         Transplant, Dialysis, OrNum, ExamName, SectionID, code, FormType, ValueType,
                                         PathologistID, SpecimenId, ReaderID, PhysicianID, SupExamID, ResidentId) VALUES
    (N'24007', N'R-24-1002', N'H000102', CAST(@today + N' 07:46:00' AS datetime2(0)), N'210-A', N'SERVICE', N'SURGICAL WARD',
     N'DR002', N'N', N'Y', N'N', N'OR-55102', N'ANTI-HBs TITRE', N'IMM', N'IMM-AHBS', N'5', N'5',
     N'PA001', N'SER', N'RD001', N'PH001', NULL, N'RS001');
INSERT INTO LABORATORY.dbo.tbLabRequestExam (RequestNum, ExamId, SortOrder) VALUES (N'24007', N'AHBS', 1);
INSERT INTO LABORATORY.dbo.tbLabLogbook (RequestNum, Remarks, EmployeeCode, DateSubmitted, LRALogged, AccessionNum, DateLogged) VALUES
    (N'24007', N'', N'MT001', CAST(@today + N' 08:06:00' AS datetime2(0)), CAST(@today + N' 08:11:00' AS datetime2(0)),
     N'107', CAST(@today + N' 09:02:00' AS datetime2(0)));
INSERT INTO LABORATORY.dbo.tbLabResultCutOff (RequestNum, RowNumber, ItemID, FormType, ExamName, PatientValue, CutOffValue,
                                              result, Remarks, AccessionNum, DateSubmitted, LRALogged, DateSaved) VALUES
    (N'24007', 1, N'AHBS', N'5', N'Anti-HBs', N'8.40', N'10.00', N'NON-REACTIVE', N'Post-vaccination titre', N'107',
     CAST(@today + N' 08:06:00' AS datetime2(0)), CAST(@today + N' 08:11:00' AS datetime2(0)),
     CAST(@today + N' 09:02:00' AS datetime2(0)));
UPDATE LABORATORY.dbo.tbLabResultCutOff SET PatientValue = N'12.40', result = N'REACTIVE'
 WHERE RequestNum = N'24007' AND RowNumber = 1;


-- Critical limits and 24008: a TSH of PEÑA, MARÍA JOSÉ far above its
-- critical limit, saved by MT001, telephoned to the requesting doctor and
-- read back; not verified yet.
INSERT INTO LABORATORY.dbo.tbLabExamLimit (ItemID, CriticalLow, CriticalHigh, ReferenceLow, ReferenceHigh) VALUES
    (N'TSH', NULL, 50, 0.35, 4.94),
    (N'FT4', 0.3, 5, 0.70, 1.48);
-- TSH reference intervals: children of either sex, men, women up to 65
-- and women from 65.
INSERT INTO LABORATORY.dbo.tbLabReferenceInterval (ItemID, Sex, AgeFromYears, AgeToYears, Low, High) VALUES
    (N'TSH', N'', NULL, 18, 0.70, 6.00),
    (N'TSH', N'M', 18, NULL, 0.35, 4.94),
    (N'TSH', N'F', 18, 65, 0.40, 4.50),
    (N'TSH', N'F', 65, NULL, 0.40, 6.00);
INSERT INTO LABORATORY.dbo.tbLabRequest (RequestNum, RefNum, HospNum, RequestDate, RoomId, Class, Ward, DoctorID, Rush,
                                         Transplant, Dialysis, OrNum, ExamName, SectionID, code, FormType, ValueType,
                                         PathologistID, SpecimenId, ReaderID, PhysicianID, SupExamID, ResidentId) VALUES
    (N'24008', N'R-24-1008', N'H000103', CAST(@today + N' 08:20:00' AS datetime2(0)), N'118', N'PAY', N'OBSTETRIC WARD',
     N'DR001', N'Y', N'N', N'N', N'OR-55108', N'TSH', N'IMM', N'IMM-TSH', N'5', N'5',
     N'PA001', N'SER', N'RD001', N'PH001', NULL, N'RS001');
INSERT INTO LABORATORY.dbo.tbLabRequestExam (RequestNum, ExamId, SortOrder) VALUES (N'24008', N'TSH', 1);
INSERT INTO LABORATORY.dbo.tbLabLogbook (RequestNum, Remarks, EmployeeCode, DateSubmitted, LRALogged, AccessionNum, DateLogged) VALUES
    (N'24008', N'', N'MT001', CAST(@today + N' 08:25:00' AS datetime2(0)), CAST(@today + N' 08:30:00' AS datetime2(0)),
     N'108', CAST(@today + N' 09:20:00' AS datetime2(0)));
INSERT INTO LABORATORY.dbo.tbLabResultCutOff (RequestNum, RowNumber, ItemID, FormType, ExamName, PatientValue, CutOffValue,
                                              result, Remarks, AccessionNum, DateSubmitted, LRALogged, DateSaved) VALUES
    (N'24008', 1, N'TSH', N'5', N'TSH', N'98.50', N'', N'HIGH', N'', N'108',
     CAST(@today + N' 08:25:00' AS datetime2(0)), CAST(@today + N' 08:30:00' AS datetime2(0)),
     CAST(@today + N' 09:20:00' AS datetime2(0)));
INSERT INTO LABORATORY.dbo.tbLabCriticalCall (RequestNum, ItemID, ExamName, PatientValue, CriticalLow, CriticalHigh,
                                              DateOpened, OpenedBy, CalledName, CalledNumber, DateCalled, Means,
                                              ReadBack, RecordedBy, DateRecorded) VALUES
    (N'24008', N'TSH', N'TSH', N'98.50', NULL, N'50', CAST(@today + N' 09:25:00' AS datetime2(0)), N'MT001',
     N'DR. ELENA MARSH', N'local 4417', CAST(@today + N' 09:32:00' AS datetime2(0)), N'TELEPHONE', N'Y', N'MT001',
     CAST(@today + N' 09:34:00' AS datetime2(0)));

-- Autoverification: 24020, an Anti-HBs titre of MÜLLER, HANS saved by MT001
-- today (12.40), is held by the delta check of rule 1 against his verified
-- 8.40 of two days ago (24021): a change of 48 % over the 20 % the rule
-- allows within 7 days.
DECLARE @twoDaysAgo char(10) = CONVERT(char(10), DATEADD(day, -2, SYSDATETIME()), 23);
SET IDENTITY_INSERT LABORATORY.dbo.tbLabAutoVerifyRule ON;
INSERT INTO LABORATORY.dbo.tbLabAutoVerifyRule (RuleID, ItemID, RuleKind, DeltaDays, DeltaPercent, Description) VALUES
    (1, N'AHBS', N'DELTA', 7, 20, N'Anti-HBs titre changed by more than 20 % within a week');
SET IDENTITY_INSERT LABORATORY.dbo.tbLabAutoVerifyRule OFF;
INSERT INTO LABORATORY.dbo.tbLabRequest (RequestNum, RefNum, HospNum, RequestDate, RoomId, Class, Ward, DoctorID, Rush,
                                         Transplant, Dialysis, OrNum, ExamName, SectionID, code, FormType, ValueType,
                                         PathologistID, SpecimenId, ReaderID, PhysicianID, SupExamID, ResidentId) VALUES
    (N'24021', N'R-24-1021', N'H000102', CAST(@twoDaysAgo + N' 07:40:00' AS datetime2(0)), N'210-A', N'SERVICE',
     N'SURGICAL WARD', N'DR002', N'N', N'Y', N'N', N'OR-55121', N'ANTI-HBs TITRE', N'IMM', N'IMM-AHBS', N'5', N'5',
     N'PA001', N'SER', N'RD001', N'PH001', NULL, N'RS001'),
    (N'24020', N'R-24-1020', N'H000102', CAST(@today + N' 07:48:00' AS datetime2(0)), N'210-A', N'SERVICE',
     N'SURGICAL WARD', N'DR002', N'N', N'Y', N'N', N'OR-55120', N'ANTI-HBs TITRE', N'IMM', N'IMM-AHBS', N'5', N'5',
     N'PA001', N'SER', N'RD001', N'PH001', NULL, N'RS001');
INSERT INTO LABORATORY.dbo.tbLabRequestExam (RequestNum, ExamId, SortOrder) VALUES (N'24021', N'AHBS', 1), (N'24020', N'AHBS', 1);
INSERT INTO LABORATORY.dbo.tbLabLogbook (RequestNum, Remarks, EmployeeCode, DateSubmitted, LRALogged, AccessionNum, DateLogged) VALUES
    (N'24021', N'', N'MT001', CAST(@twoDaysAgo + N' 08:00:00' AS datetime2(0)), CAST(@twoDaysAgo + N' 08:05:00' AS datetime2(0)),
     N'121', CAST(@twoDaysAgo + N' 09:00:00' AS datetime2(0))),
    (N'24020', N'', N'MT001', CAST(@today + N' 08:07:00' AS datetime2(0)), CAST(@today + N' 08:12:00' AS datetime2(0)),
     N'120', CAST(@today + N' 09:05:00' AS datetime2(0)));
INSERT INTO LABORATORY.dbo.tbLabResultCutOff (RequestNum, RowNumber, ItemID, FormType, ExamName, PatientValue, CutOffValue,
                                              result, Remarks, AccessionNum, DateSubmitted, LRALogged, DateSaved) VALUES
    (N'24021', 1, N'AHBS', N'5', N'Anti-HBs', N'8.40', N'10.00', N'NON-REACTIVE', N'', N'121',
     CAST(@twoDaysAgo + N' 08:00:00' AS datetime2(0)), CAST(@twoDaysAgo + N' 08:05:00' AS datetime2(0)),
     CAST(@twoDaysAgo + N' 09:00:00' AS datetime2(0))),
    (N'24020', 1, N'AHBS', N'5', N'Anti-HBs', N'12.40', N'10.00', N'REACTIVE', N'', N'120',
     CAST(@today + N' 08:07:00' AS datetime2(0)), CAST(@today + N' 08:12:00' AS datetime2(0)),
     CAST(@today + N' 09:05:00' AS datetime2(0)));
INSERT INTO LABORATORY.dbo.tbLabResultVerification (RequestNum, EmployeeCode, SupervisorId, DateVerified) VALUES
    (N'24021', N'MT002', N'SUP01', CAST(@twoDaysAgo + N' 09:30:00' AS datetime2(0)));

COMMIT TRANSACTION;
GO
