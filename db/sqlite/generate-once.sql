-- Generated history, first part: what every chunk of generated requests
-- draws on. The generator runs it once, after the demo laboratory, with the
-- number of requests in temp.tessaly_generate(requests); then it runs
-- generate-requests.sql once per chunk of requests.
--
-- Everything generated follows from the request's number i (1..requests)
-- by fixed arithmetic: the same number of requests gives the same
-- laboratory, on this engine and on PostgreSQL (db/postgresql/generate-*.sql
-- computes the same values). Generated request numbers are 1000000 + i
-- (seven digits), orders "RG" and 1000000 + order, patients "H" and
-- 1000000 + patient, sample numbers 1001 to 1200: none meets a demo row.

INSERT INTO tbLabInstrument (InstrumentID, InstrumentName, Kind) VALUES
    ('AX3', 'IMMUNOASSAY ANALYSER 3', 'IMMUNOASSAY');

-- The request kinds, as the demo orders them.
CREATE TEMP TABLE tessaly_panel (
    panel INTEGER PRIMARY KEY,
    ExamName TEXT NOT NULL,
    SectionID TEXT NOT NULL,
    code TEXT NOT NULL,
    FormType TEXT NOT NULL,
    ValueType TEXT NOT NULL,
    SupExamID TEXT,
    SpecimenId TEXT NOT NULL,
    cutOffForm INTEGER NOT NULL      -- 1: saved as cut-off rows; 0: a short form
);
INSERT INTO tessaly_panel VALUES
    (0, 'HEPATITIS AND HIV SCREENING', 'IMM', 'IMM-SCR', '5', '5', NULL, 'SER', 1),
    (1, 'ANTI-HBs TITRE', 'IMM', 'IMM-AHBS', '5', '5', NULL, 'SER', 1),
    (2, 'HEPATITIS PROFILE', 'IMM', 'IMM-HEPP', 'P', '5', 'HEPP', 'SER', 1),
    (3, 'PREGNANCY TESTS', 'CLM', 'CLM-HCG', 'D', 'D', NULL, 'URN', 0),
    (4, 'THYROID PROFILE', 'IMM', 'IMM-THYP', 'P', 'D', 'THYP', 'SER', 0),
    (5, 'PRE-TRANSPLANT SCREENING', 'IMM', 'IMM-SCR', '5', '5', NULL, 'SER', 1);

-- The exams of each kind, and how the analyser reports each exam: its test
-- name, the range of its values, its cut-off and normal range (hundredths).
CREATE TEMP TABLE tessaly_panel_exam (
    panel INTEGER NOT NULL,
    SortOrder INTEGER NOT NULL,
    ExamId TEXT NOT NULL,
    PRIMARY KEY (panel, SortOrder)
);
INSERT INTO tessaly_panel_exam VALUES
    (0, 1, 'HBSAG'), (0, 2, 'AHCV'), (0, 3, 'HIVAG'),
    (1, 1, 'AHBS'),
    (2, 1, 'HBSAG'), (2, 2, 'AHBS'), (2, 3, 'HBEAG'),
    (3, 1, 'BHCG'), (3, 2, 'HCGU'),
    (4, 1, 'TSH'), (4, 2, 'FT4'),
    (5, 1, 'HBSAG'), (5, 2, 'AHCV');

CREATE TEMP TABLE tessaly_assay (
    ExamId TEXT PRIMARY KEY,
    TestName TEXT NOT NULL,
    valueRange INTEGER NOT NULL,     -- values 0 .. valueRange - 1, in hundredths
    cutOff INTEGER,                  -- hundredths; NULL: no reactive / non-reactive word
    normalLow INTEGER,               -- hundredths: the analyser flags a value below L, above H
    normalHigh INTEGER,
    ReagentLot TEXT NOT NULL
);
INSERT INTO tessaly_assay VALUES
    ('HBSAG', 'HBsAg Qual II', 130, 100, NULL, NULL, 'LOT-HB-2291'),
    ('AHCV', 'Anti-HCV', 120, 100, NULL, NULL, 'LOT-HC-0412'),
    ('HIVAG', 'HIV Combo', 110, 100, NULL, NULL, 'LOT-HV-7730'),
    ('AHBS', 'Anti-HBs', 30000, 1000, NULL, NULL, 'LOT-AB-1180'),
    ('HBEAG', 'HBeAg', 125, 100, NULL, NULL, 'LOT-HE-3307'),
    ('TSH', 'TSH', 800, NULL, 35, 494, 'LOT-TS-5521'),
    ('FT4', 'Free T4', 250, NULL, 70, 148, 'LOT-T4-0917'),
    ('BHCG', 'Total b-hCG', 200000, 500, NULL, NULL, 'LOT-BH-6610'),
    ('HCGU', 'hCG Urine', 2, 1, NULL, NULL, 'LOT-HU-0033');

CREATE TEMP TABLE tessaly_last_name (k INTEGER PRIMARY KEY, name TEXT NOT NULL);
INSERT INTO tessaly_last_name VALUES
    (0, 'SANTOS'), (1, 'REYES'), (2, 'CRUZ'), (3, 'BAUTISTA'), (4, 'OCAMPO'), (5, 'GARCIA'),
    (6, 'MENDOZA'), (7, 'TORRES'), (8, 'NGUYEN'), (9, 'KOWALSKA'), (10, 'O''CONNOR'), (11, 'MÜLLER'),
    (12, 'PEÑA'), (13, 'LINDQVIST'), (14, 'DVOŘÁK'), (15, 'HADDAD'), (16, 'NAKAMURA'), (17, 'ADEYEMI'),
    (18, 'SILVA'), (19, 'NAIR'), (20, 'ÅSTRÖM'), (21, 'MARSH'), (22, 'QUINN'), (23, 'FERREIRA');
CREATE TEMP TABLE tessaly_first_name (k INTEGER PRIMARY KEY, name TEXT NOT NULL, Sex TEXT NOT NULL);
INSERT INTO tessaly_first_name VALUES
    (0, 'ANA', 'F'), (1, 'JOSE', 'M'), (2, 'MARIA', 'F'), (3, 'KEN', 'M'), (4, 'GRACE', 'F'),
    (5, 'PETER', 'M'), (6, 'ŽOFIE', 'F'), (7, 'ERIK', 'M'), (8, 'PRIYA', 'F'), (9, 'OMAR', 'M'),
    (10, 'LUCIA', 'F'), (11, 'SEAN', 'M'), (12, 'JOANA', 'F'), (13, 'HANS', 'M'), (14, 'ELENA', 'F'),
    (15, 'FRANCIS', 'M'), (16, 'MARÍA JOSÉ', 'F');

-- One patient for about six requests: three orders over the years.
WITH RECURSIVE patient(n) AS (
    SELECT 1
    UNION ALL
    SELECT n + 1 FROM patient WHERE n < (SELECT (requests - 1) / 6 + 1 FROM tessaly_generate)
)
INSERT INTO patient_data.tbPatient (HospNum, IDNum, LastName, FirstName, MiddleName, Sex, BirthDate, CivilStatus,
                                    BloodType, Address)
SELECT 'H' || (1000000 + n),
       'GID-' || (1000000 + n),
       l.name,
       f.name,
       CASE WHEN n % 3 = 0 THEN l2.name ELSE '' END,
       f.Sex,
       date('1935-01-01', '+' || ((n * 7919) % 31000) || ' days'),
       CASE n % 4 WHEN 0 THEN 'SINGLE' WHEN 1 THEN 'MARRIED' WHEN 2 THEN 'MARRIED' ELSE 'WIDOWED' END,
       CASE n % 8 WHEN 0 THEN 'O+' WHEN 1 THEN 'A+' WHEN 2 THEN 'B+' WHEN 3 THEN 'O+'
                  WHEN 4 THEN 'AB+' WHEN 5 THEN 'A-' WHEN 6 THEN 'O-' ELSE 'B-' END,
       (n % 97 + 1) || ' Harbour Road, Port Elmsley'
  FROM patient
  JOIN tessaly_last_name l ON l.k = n % 24
  JOIN tessaly_last_name l2 ON l2.k = (n / 24) % 24
  JOIN tessaly_first_name f ON f.k = (n / 7) % 17
 ORDER BY n;

-- The requests of the chunk being generated, with what follows from their
-- numbers, and their exams with the analyser's value for each.
CREATE TEMP TABLE tessaly_chunk (
    i INTEGER PRIMARY KEY,
    RequestNum TEXT NOT NULL,
    o INTEGER NOT NULL,              -- the order: two requests each
    RefNum TEXT NOT NULL,
    HospNum TEXT NOT NULL,
    panel INTEGER NOT NULL,
    day TEXT NOT NULL,               -- yyyy-MM-dd
    RequestDate TEXT NOT NULL,       -- yyyy-MM-dd HH:mm:ss
    InstrumentID TEXT NOT NULL,
    SampleNum TEXT NOT NULL,
    saved INTEGER NOT NULL,          -- 0: pending, not yet taken into the logbook
    verified INTEGER NOT NULL,
    EmployeeCode TEXT NOT NULL
);
CREATE TEMP TABLE tessaly_chunk_exam (
    i INTEGER NOT NULL,
    SortOrder INTEGER NOT NULL,
    ExamId TEXT NOT NULL,
    v INTEGER NOT NULL,              -- the value in hundredths
    PRIMARY KEY (i, SortOrder)
);
