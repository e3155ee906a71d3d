-- The laboratory's stored procedures on SQL Server (2017 or later), in
-- LABORATORY.dbo. Each takes its values in the order the component sends
-- them, every one as text (nvarchar) except the save's date-times
-- (datetime); a procedure that returns rows returns one result set.
--
-- Dates of the result entry arrive as "MM/dd/yyyy" (an ISO date is accepted
-- too); an empty or unreadable date reads as NULL and matches nothing.
-- Request numbers, sample numbers and analyser identities are compared
-- without surrounding blanks; analyser identities are LIKE patterns (the
-- analyser setting may hold one) matched as the embedded laboratory matches
-- them: % and _ are the only wildcards ("[" is a plain character), case is
-- ignored for ASCII letters only.
--
-- Result columns are text, dates in the forms "yyyy-MM-dd" and
-- "yyyy-MM-dd HH:mm:ss", counts and row numbers integers. Texts are ordered
-- by their code points (a binary collation), so the rows come in the order
-- the embedded laboratory gives them whatever the database's collation.
-- Identifiers compare with the database's collation: on a case-insensitive
-- server "hbsag" finds the exam HBSAG, and trailing blanks never count. The
-- patient join reads patient_data in LABORATORY's collation, so the two
-- databases may differ in theirs. Callers need SELECT on
-- patient_data.dbo.tbPatient (or cross-database ownership chaining).
--
-- Re-running this file replaces every procedure.

USE LABORATORY;
GO

------------------------------------------------------------------------
-- Helpers of the procedures below
------------------------------------------------------------------------

-- A result date as the result entry sends it: "MM/dd/yyyy" or "yyyy-MM-dd",
-- blanks around it and anything after it ignored. NULL when there is none or
-- it names no day.
CREATE OR ALTER FUNCTION dbo.tessaly_result_day(@DateText nvarchar(4000))
RETURNS date
AS
BEGIN
    DECLARE @t nvarchar(4000) = LTRIM(RTRIM(ISNULL(@DateText, N'')));
    IF @t COLLATE Latin1_General_100_BIN2 LIKE N'[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]%'
        RETURN TRY_CONVERT(date, SUBSTRING(@t, 7, 4) + N'-' + SUBSTRING(@t, 1, 2) + N'-' + SUBSTRING(@t, 4, 2), 23);
    IF @t COLLATE Latin1_General_100_BIN2 LIKE N'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]%'
        RETURN TRY_CONVERT(date, SUBSTRING(@t, 1, 10), 23);
    RETURN NULL;
END;
GO

-- The whole number a text starts with, as a number column of the embedded
-- laboratory reads it: "12" and " 12b" are 12, a text without one is 0,
-- NULL stays NULL.
CREATE OR ALTER FUNCTION dbo.tessaly_leading_integer(@NumberText nvarchar(4000))
RETURNS decimal(38, 0)
AS
BEGIN
    IF @NumberText IS NULL
        RETURN NULL;
    DECLARE @s nvarchar(4000) = LTRIM(@NumberText);
    DECLARE @sign int = 1;
    IF LEFT(@s, 1) IN (N'+', N'-')
    BEGIN
        IF LEFT(@s, 1) = N'-'
            SET @sign = -1;
        SET @s = SUBSTRING(@s, 2, 4000);
    END;
    DECLARE @end int = PATINDEX(N'%[^0-9]%', @s COLLATE Latin1_General_100_BIN2);
    DECLARE @digits nvarchar(4000) = CASE WHEN @end = 0 THEN @s ELSE LEFT(@s, @end - 1) END;
    IF @digits = N'' OR LEN(@digits) > 38
        RETURN 0;
    RETURN @sign * CAST(@digits AS decimal(38, 0));
END;
GO

-- The text with its ASCII capitals in lower case and every other letter as
-- it is, compared code point by code point: both sides of a LIKE go through
-- it, so that the match ignores case for ASCII letters only.
CREATE OR ALTER FUNCTION dbo.tessaly_ascii_lower(@ValueText nvarchar(4000))
RETURNS nvarchar(4000)
AS
BEGIN
    RETURN TRANSLATE(@ValueText COLLATE Latin1_General_100_BIN2,
                     N'ABCDEFGHIJKLMNOPQRSTUVWXYZ', N'abcdefghijklmnopqrstuvwxyz');
END;
GO

-- An analyser setting as a LIKE pattern with % and _ as its only wildcards.
CREATE OR ALTER FUNCTION dbo.tessaly_analyser_pattern(@Instrument nvarchar(4000))
RETURNS nvarchar(4000)
AS
BEGIN
    RETURN dbo.tessaly_ascii_lower(REPLACE(LTRIM(RTRIM(ISNULL(@Instrument, N''))), N'[', N'[[]'));
END;
GO

------------------------------------------------------------------------
-- Patient and request context
------------------------------------------------------------------------

-- The patient and request context of one request: exactly 36 columns, in
-- the order the component reads them, none of them NULL. ResultVerified is 1
-- once the request has a verification, else 0.
CREATE OR ALTER PROCEDURE dbo.Lab_Get_PatientInformation
    @RequestNum nvarchar(4000)
AS
BEGIN
    SET NOCOUNT ON;
    SELECT
        COALESCE(r.HospNum, N'') AS HospNum,
        COALESCE(p.IDNum, N'') AS IDNum,
        COALESCE(p.LastName + N', ' + p.FirstName
                 + CASE WHEN COALESCE(p.MiddleName, N'') = N'' THEN N'' ELSE N' ' + p.MiddleName END,
                 N'') AS PatientName,
        COALESCE(p.Sex, N'') AS Sex,
        CASE WHEN p.BirthDate IS NULL OR r.RequestDate IS NULL THEN N''
             ELSE CAST(YEAR(r.RequestDate) - YEAR(p.BirthDate)
                       - CASE WHEN MONTH(r.RequestDate) * 100 + DAY(r.RequestDate)
                                   < MONTH(p.BirthDate) * 100 + DAY(p.BirthDate)
                              THEN 1 ELSE 0 END AS nvarchar(10))
        END AS Age,
        COALESCE(p.CivilStatus, N'') AS CivilStatus,
        COALESCE(r.RoomId, N'') AS RoomId,
        COALESCE(r.Class, N'') AS Class,
        COALESCE(r.Ward, N'') AS Ward,
        COALESCE(CONVERT(nvarchar(19), r.RequestDate, 120), N'') AS RequestDate,
        COALESCE(doctor.Name, N'') AS Doctor,
        COALESCE(r.Rush, N'') AS Rush,
        COALESCE(r.RefNum, N'') AS RefNum,
        COALESCE(r.Transplant, N'') AS Transplant,
        COALESCE(r.Dialysis, N'') AS Dialysis,
        COALESCE(r.OrNum, N'') AS OrNum,
        COALESCE(r.ExamName, N'') AS ExamName,
        COALESCE(section.LabSection, N'') AS LabSection,
        COALESCE(r.SectionID, N'') AS SectionID,
        COALESCE(r.code, N'') AS code,
        COALESCE(r.FormType, N'') AS FormType,
        COALESCE(r.ValueType, N'') AS ValueType,
        COALESCE(pathologist.Name, N'') AS Pathologist,
        COALESCE(r.SpecimenId, N'') AS SpecimenId,
        COALESCE(specimen.Specimen, N'') AS Specimen,
        COALESCE(reader.Name, N'') AS Reader,
        COALESCE(r.ReaderID, N'') AS ReaderID,
        COALESCE(physician.Name, N'') AS Physician,
        COALESCE(r.PhysicianID, N'') AS PhysicianID,
        COALESCE(r.SupExamID, N'') AS SupExamID,
        COALESCE(supexam.ExamName, N'') AS SupExam,
        COALESCE(r.ResidentId, N'') AS ResidentId,
        COALESCE(resident.Name, N'') AS Resident,
        CASE WHEN EXISTS (SELECT 1 FROM dbo.tbLabResultVerification v WHERE v.RequestNum = r.RequestNum)
             THEN 1 ELSE 0 END AS ResultVerified,
        COALESCE(p.BloodType, N'') AS BloodType,
        COALESCE(CONVERT(nvarchar(10), p.BirthDate, 23), N'') AS BirthDate
    FROM dbo.tbLabRequest r
    LEFT JOIN patient_data.dbo.tbPatient p ON p.HospNum = r.HospNum COLLATE DATABASE_DEFAULT
    LEFT JOIN dbo.tbLabPersonnel doctor ON doctor.PersonnelID = r.DoctorID
    LEFT JOIN dbo.tbLabPersonnel pathologist ON pathologist.PersonnelID = r.PathologistID
    LEFT JOIN dbo.tbLabPersonnel reader ON reader.PersonnelID = r.ReaderID
    LEFT JOIN dbo.tbLabPersonnel physician ON physician.PersonnelID = r.PhysicianID
    LEFT JOIN dbo.tbLabPersonnel resident ON resident.PersonnelID = r.ResidentId
    LEFT JOIN dbo.tbLabSection section ON section.SectionID = r.SectionID
    LEFT JOIN dbo.tbLabSpecimen specimen ON specimen.SpecimenId = r.SpecimenId
    LEFT JOIN dbo.tbLabExam supexam ON supexam.ExamId = r.SupExamID
    WHERE r.RequestNum = LTRIM(RTRIM(@RequestNum));
END;
GO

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
CREATE OR ALTER PROCEDURE dbo.sp_InstrumentGetAxsymSample
    @Mode nvarchar(4000),
    @ResultDate nvarchar(4000),
    @InstrumentID nvarchar(4000),
    @SampleNum nvarchar(4000),
    @PatientName nvarchar(4000),
    @RefNum nvarchar(4000) = NULL
AS
BEGIN
    SET NOCOUNT ON;
    -- Locals differ from the parameters in more than case: on a
    -- case-insensitive server @Mode and @mode would be one name.
    DECLARE @modeValue nvarchar(4000) = LTRIM(RTRIM(ISNULL(@Mode, N'')));
    DECLARE @sample nvarchar(4000) = LTRIM(RTRIM(ISNULL(@SampleNum, N'')));
    DECLARE @callersRef nvarchar(4000) = LTRIM(RTRIM(ISNULL(@RefNum, N'')));
    DECLARE @pattern nvarchar(4000) = dbo.tessaly_analyser_pattern(@InstrumentID);
    DECLARE @day date = dbo.tessaly_result_day(@ResultDate);
    DECLARE @nextDay date = DATEADD(day, 1, @day);

    WITH sampleRows AS (
        SELECT dl.*,
               COALESCE(NULLIF(LTRIM(RTRIM(dl.RefNum)), N''),
                        (SELECT TOP (1) NULLIF(LTRIM(RTRIM(w.refnum)), N'')
                           FROM dbo.tbLabInstrumentHemaWorkList w
                          WHERE w.SampleNumber = @sample
                            AND w.orderdate >= @day AND w.orderdate < @nextDay
                            AND w.InstrumentID = dl.InstrumentID
                          ORDER BY w.WorkListID),
                        NULLIF(@callersRef, N'')) AS orderRef,
               ROW_NUMBER() OVER (PARTITION BY dl.InstrumentID, LTRIM(RTRIM(dl.ItemID))
                                  ORDER BY dl.ResultDate DESC, dl.DLResultID DESC) AS runFromLast,
               COUNT(*) OVER (PARTITION BY dl.InstrumentID, LTRIM(RTRIM(dl.ItemID))) AS runs
          FROM dbo.tbLabInstrumentDLResult dl
         WHERE @modeValue IN (N'1', N'3', N'4')
           AND @sample <> N''
           AND @day IS NOT NULL
           AND dl.SampleNum = @sample
           AND dl.ResultDate >= @day AND dl.ResultDate < @nextDay
           AND dbo.tessaly_ascii_lower(dl.InstrumentID) COLLATE Latin1_General_100_BIN2 LIKE @pattern
    )
    SELECT
        COALESCE(s.TestName, N'') AS TestName,
        COALESCE(s.result, N'') AS result,
        COALESCE(NULLIF(s.Unit, N''), exam.Unit, N'') AS Unit,
        COALESCE(s.Flag, N'') AS Flag,
        s.ItemID AS ItemID,
        COALESCE(NULLIF(s.ReferenceRange, N''), exam.NormalValue, N'') AS ReferenceRange,
        COALESCE(CONVERT(nvarchar(5), s.ResultDate, 108), N'') AS ResultTime,
        s.SampleNum AS SampleNum,
        CONVERT(nvarchar(19), s.ResultDate, 120) AS ResultDate,
        COALESCE(s.PatientName, N'') AS PatientName,
        COALESCE(s.orderRef, N'') AS RefNum,
        s.InstrumentID AS InstrumentID,
        COALESCE(instrument.InstrumentName, N'') AS InstrumentName,
        COALESCE(s.Dilution, N'') AS Dilution,
        COALESCE(s.ReagentLot, N'') AS ReagentLot,
        COALESCE(s.Operator, N'') AS Operator,
        COALESCE(exam.ExamName, N'') AS ExamName,
        s.DLResultID AS DLResultID,
        COALESCE(NULLIF(LTRIM(RTRIM(s.CutOffValue)), N''), exam.CutOffValue, N'') AS CutOffValue,
        COALESCE((SELECT TOP (1) r.RequestNum
                    FROM dbo.tbLabRequest r
                    JOIN dbo.tbLabRequestExam e ON e.RequestNum = r.RequestNum
                   WHERE r.RefNum = s.orderRef
                     AND e.ExamId = LTRIM(RTRIM(s.ItemID))
                   ORDER BY r.RequestDate DESC, r.RequestNum COLLATE Latin1_General_100_BIN2 DESC), N'')
            AS RequestNum,
        s.runs AS Runs
    FROM sampleRows s
    LEFT JOIN dbo.tbLabExam exam ON exam.ExamId = LTRIM(RTRIM(s.ItemID))
    LEFT JOIN dbo.tbLabInstrument instrument ON instrument.InstrumentID = s.InstrumentID
    WHERE s.runFromLast = 1
    ORDER BY s.ResultDate, s.DLResultID;
END;
GO

------------------------------------------------------------------------
-- Requested exams and recorded results
------------------------------------------------------------------------

-- The recorded results of a request in the order of the entry grid.
CREATE OR ALTER PROCEDURE dbo.Lab_GetResultWithCutOff
    @RequestNum nvarchar(4000)
AS
BEGIN
    SET NOCOUNT ON;
    SELECT
        c.ItemID AS ItemID,
        c.ExamName AS ExamName,
        c.PatientValue AS PatientValue,
        c.CutOffValue AS CutOffValue,
        c.result AS result,
        c.RequestNum AS RequestNum,
        COALESCE(exam.Unit, N'') AS Unit,
        c.Remarks AS Remarks,
        c.RowNumber AS RowNumber,
        c.AccessionNum AS AccessionNum,
        CONVERT(nvarchar(19), c.DateSubmitted, 120) AS DateSubmitted,
        CONVERT(nvarchar(19), c.LRALogged, 120) AS LRALogged,
        -- The analyser's flag of the item: its latest download under the
        -- request's order (RefNum); an empty text when none carries one.
        COALESCE((SELECT TOP (1) d.Flag
                    FROM dbo.tbLabInstrumentDLResult d
                    JOIN dbo.tbLabRequest q ON q.RequestNum = c.RequestNum
                   WHERE d.RefNum = q.RefNum
                     AND LTRIM(RTRIM(d.ItemID)) = c.ItemID
                   ORDER BY d.ResultDate DESC, d.DLResultID DESC), N'') AS Flag
    FROM dbo.tbLabResultCutOff c
    LEFT JOIN dbo.tbLabExam exam ON exam.ExamId = c.ItemID
    WHERE c.RequestNum = LTRIM(RTRIM(@RequestNum))
    ORDER BY c.RowNumber;
END;
GO

-- The exams requested, in the form's order. The host's entry mode is
-- accepted for every mode: each form lists all exams of its request.
CREATE OR ALTER PROCEDURE dbo.Lab_FormMaker_FillExams
    @RequestNum nvarchar(4000),
    @EntryMode nvarchar(4000)
AS
BEGIN
    SET NOCOUNT ON;
    SELECT
        e.ExamId AS ExamId,
        COALESCE(exam.ExamName, e.ExamId) AS Exam,
        e.RequestNum AS [Lab#],
        COALESCE(exam.Unit, N'') AS Unit,
        COALESCE(exam.CutOffValue, N'') AS CutOffValue
    FROM dbo.tbLabRequestExam e
    LEFT JOIN dbo.tbLabExam exam ON exam.ExamId = e.ExamId
    WHERE e.RequestNum = LTRIM(RTRIM(@RequestNum))
    ORDER BY e.SortOrder, exam.SortOrder, e.ExamId COLLATE Latin1_General_100_BIN2;
END;
GO

------------------------------------------------------------------------
-- Saving results
------------------------------------------------------------------------

-- Takes a request into the logbook: request number, remarks, employee,
-- date-time submitted, LRA date-time, accession number. A request is logged
-- once: a second call for it (the request number written with blanks, say)
-- adds nothing, also when two sessions save it at the same time (the range
-- lock makes the second wait for the first). A blank request number (an
-- empty grid row) logs nothing.
CREATE OR ALTER PROCEDURE dbo.Lab_ResultEntryDLL_SaveToLogbook
    @RequestNum nvarchar(4000),
    @Remarks nvarchar(max),
    @EmployeeCode nvarchar(4000),
    @DateSubmitted datetime,
    @LRALogged datetime,
    @AccessionNum nvarchar(4000)
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @request nvarchar(4000) = LTRIM(RTRIM(ISNULL(@RequestNum, N'')));
    IF @request = N''
        RETURN;
    INSERT INTO dbo.tbLabLogbook (RequestNum, Remarks, EmployeeCode, DateSubmitted, LRALogged, AccessionNum)
    SELECT @request,
           COALESCE(@Remarks, N''),
           @EmployeeCode,
           CONVERT(datetime2(0), CONVERT(char(19), @DateSubmitted, 120), 120),
           CONVERT(datetime2(0), CONVERT(char(19), @LRALogged, 120), 120),
           @AccessionNum
     WHERE NOT EXISTS (SELECT 1 FROM dbo.tbLabLogbook l WITH (UPDLOCK, HOLDLOCK) WHERE l.RequestNum = @request);
END;
GO

-- Saves one row of a cut-off form: accession number, date-time submitted,
-- LRA date-time, request number, item identifier, form type, exam name,
-- patient's value, cut-off value, result, remarks, grid row number.
-- The row is keyed by request and row number, so a second save of the same
-- grid replaces its rows. A row without an item identifier is an empty grid
-- row: it removes what that row number held and stores nothing.
CREATE OR ALTER PROCEDURE dbo.Lab_SaveWithCutOff
    @AccessionNum nvarchar(4000),
    @DateSubmitted datetime,
    @LRALogged datetime,
    @RequestNum nvarchar(4000),
    @ItemID nvarchar(4000),
    @FormType nvarchar(4000),
    @ExamName nvarchar(4000),
    @PatientValue nvarchar(4000),
    @CutOffValue nvarchar(4000),
    @Result nvarchar(4000),
    @Remarks nvarchar(max),
    @RowNumber nvarchar(4000)
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @request nvarchar(4000) = LTRIM(RTRIM(ISNULL(@RequestNum, N'')));
    DECLARE @item nvarchar(4000) = LTRIM(RTRIM(ISNULL(@ItemID, N'')));
    DECLARE @row int = CAST(dbo.tessaly_leading_integer(LTRIM(RTRIM(@RowNumber))) AS int);
    DECLARE @submittedAt datetime2(0) = CONVERT(datetime2(0), CONVERT(char(19), @DateSubmitted, 120), 120);
    DECLARE @lraLoggedAt datetime2(0) = CONVERT(datetime2(0), CONVERT(char(19), @LRALogged, 120), 120);
    DECLARE @now datetime2(0) = CONVERT(datetime2(0), CONVERT(char(19), SYSDATETIME(), 120), 120);

    -- The request is under a result-entry save, so that the change trail
    -- knows its changes for the save's own (the hematology update writes the
    -- employee on and clears the mark).
    IF @request <> N'' AND NOT EXISTS (SELECT 1 FROM dbo.tbLabResultSaveMark
                                        WHERE RequestNum = @request AND SessionKey = @@SPID)
        INSERT INTO dbo.tbLabResultSaveMark (RequestNum, SessionKey) VALUES (@request, @@SPID);

    IF @item = N''
    BEGIN
        DELETE FROM dbo.tbLabResultCutOff WHERE RequestNum = @request AND RowNumber = @row;
        RETURN;
    END;
    IF @request = N''
        RETURN;

    UPDATE dbo.tbLabResultCutOff WITH (UPDLOCK, SERIALIZABLE)
       SET ItemID = @item,
           FormType = @FormType,
           ExamName = @ExamName,
           PatientValue = @PatientValue,
           CutOffValue = @CutOffValue,
           result = @Result,
           Remarks = @Remarks,
           AccessionNum = @AccessionNum,
           DateSubmitted = @submittedAt,
           LRALogged = @lraLoggedAt,
           DateSaved = @now
     WHERE RequestNum = @request AND RowNumber = @row;
    IF @@ROWCOUNT = 0
        INSERT INTO dbo.tbLabResultCutOff (RequestNum, RowNumber, ItemID, FormType, ExamName, PatientValue,
                                           CutOffValue, result, Remarks, AccessionNum, DateSubmitted, LRALogged,
                                           DateSaved)
        VALUES (@request, @row, @item, @FormType, @ExamName, @PatientValue, @CutOffValue, @Result, @Remarks,
                @AccessionNum, @submittedAt, @lraLoggedAt, @now);
END;
GO

-- Keeps one value typed by hand on a short form: request number, item
-- identifier, exam name, the value, grid row number, employee. Keyed by
-- request and item, so the next typed save replaces it; an empty value is
-- kept as empty (the user cleared it). A row without a request number or
-- item identifier is an empty grid row and stores nothing.
CREATE OR ALTER PROCEDURE dbo.Lab_SaveShortFormResult
    @RequestNum nvarchar(4000),
    @ItemID nvarchar(4000),
    @ExamName nvarchar(4000),
    @PatientValue nvarchar(4000),
    @RowNumber nvarchar(4000),
    @EmployeeCode nvarchar(4000)
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @request nvarchar(4000) = LTRIM(RTRIM(ISNULL(@RequestNum, N'')));
    DECLARE @item nvarchar(4000) = LTRIM(RTRIM(ISNULL(@ItemID, N'')));
    DECLARE @row int = CAST(dbo.tessaly_leading_integer(LTRIM(RTRIM(@RowNumber))) AS int);
    DECLARE @now datetime2(0) = CONVERT(datetime2(0), CONVERT(char(19), SYSDATETIME(), 120), 120);
    IF @request = N'' OR @item = N''
        RETURN;

    UPDATE dbo.tbLabResultShortForm WITH (UPDLOCK, SERIALIZABLE)
       SET RowNumber = @row,
           ExamName = @ExamName,
           PatientValue = ISNULL(@PatientValue, N''),
           EmployeeCode = @EmployeeCode,
           DateSaved = @now
     WHERE RequestNum = @request AND ItemID = @item;
    IF @@ROWCOUNT = 0
        INSERT INTO dbo.tbLabResultShortForm (RequestNum, ItemID, RowNumber, ExamName, PatientValue, EmployeeCode,
                                              DateSaved)
        VALUES (@request, @item, @row, @ExamName, ISNULL(@PatientValue, N''), @EmployeeCode, @now);
END;
GO

-- Gives the reason why the result entry's employee amends the verified
-- results of a request: request number, reason. The save calls it before
-- each cut-off save of the request; the reason goes on the session's save
-- mark of the request, the change trigger copies it onto every change made
-- under the mark, and the hematology step clears the mark with it. A blank
-- reason gives none.
CREATE OR ALTER PROCEDURE dbo.Lab_SetAmendmentReason
    @RequestNum nvarchar(4000),
    @Reason nvarchar(4000)
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @request nvarchar(4000) = LTRIM(RTRIM(ISNULL(@RequestNum, N'')));
    DECLARE @why nvarchar(4000) = NULLIF(LTRIM(RTRIM(ISNULL(@Reason, N''))), N'');
    IF @request = N''
        RETURN;
    UPDATE dbo.tbLabResultSaveMark SET Reason = @why WHERE RequestNum = @request AND SessionKey = @@SPID;
    IF @@ROWCOUNT = 0
        INSERT INTO dbo.tbLabResultSaveMark (RequestNum, SessionKey, Reason) VALUES (@request, @@SPID, @why);
END;
GO

-- Marks the downloaded hematology runs of a sample as used by a request:
-- status ("2": used by a save), sample number, request number, employee,
-- result date "MM/DD/YYYY", analyser (a LIKE pattern). A later save of
-- another request on the same sample takes the mark over.
CREATE OR ALTER PROCEDURE dbo.Lab_UpdateDLHemaResult
    @Status nvarchar(4000),
    @SampleNum nvarchar(4000),
    @RequestNum nvarchar(4000),
    @EmployeeCode nvarchar(4000),
    @ResultDate nvarchar(4000),
    @InstrumentID nvarchar(4000)
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @sample nvarchar(4000) = LTRIM(RTRIM(ISNULL(@SampleNum, N'')));
    DECLARE @request nvarchar(4000) = LTRIM(RTRIM(ISNULL(@RequestNum, N'')));
    DECLARE @pattern nvarchar(4000) = dbo.tessaly_analyser_pattern(@InstrumentID);
    DECLARE @day date = dbo.tessaly_result_day(@ResultDate);

    -- The save's employee goes onto the changes its cut-off saves made to the
    -- request's rows; then the request is no longer under a save.
    UPDATE dbo.tbLabResultChange
       SET EmployeeCode = @EmployeeCode
     WHERE RequestNum = @request AND InSave = 1 AND EmployeeCode IS NULL;
    DELETE FROM dbo.tbLabResultSaveMark WHERE RequestNum = @request AND SessionKey = @@SPID;

    IF @sample = N'' OR @request = N'' OR @day IS NULL
        RETURN;
    UPDATE dbo.tbLabInstrumentDLHemaResult
       SET RequestNum = @request,
           EmployeeCode = @EmployeeCode,
           Status = @Status,
           DateUsed = CONVERT(datetime2(0), CONVERT(char(19), SYSDATETIME(), 120), 120)
     WHERE SampleNum = @sample
       AND Resultdate >= @day AND Resultdate < DATEADD(day, 1, @day)
       AND dbo.tessaly_ascii_lower(InstrumentID) COLLATE Latin1_General_100_BIN2 LIKE @pattern;
END;
GO

------------------------------------------------------------------------
-- Verification
------------------------------------------------------------------------

-- Records who verified a request's results and when (local time): request
-- number, the user at the keyboard, the supervisor.
CREATE OR ALTER PROCEDURE dbo.LAB_Save_VerifyResults
    @RequestNum nvarchar(4000),
    @EmployeeCode nvarchar(4000),
    @SupervisorId nvarchar(4000)
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @request nvarchar(4000) = LTRIM(RTRIM(ISNULL(@RequestNum, N'')));
    IF @request = N''
        RETURN;
    INSERT INTO dbo.tbLabResultVerification (RequestNum, EmployeeCode, SupervisorId, DateVerified)
    VALUES (@request, @EmployeeCode, @SupervisorId,
            CONVERT(datetime2(0), CONVERT(char(19), SYSDATETIME(), 120), 120));
END;
GO

------------------------------------------------------------------------
-- Sample search
------------------------------------------------------------------------

-- The samples an analyser downloaded on a result date, for the sample
-- search: "0", result date, analyser (a LIKE pattern), search text. Both
-- hematology runs and immunoassay results count, so every sample listed has
-- results to look up. An empty search text lists all of them; otherwise the
-- text, taken literally (its %, _ and [ are no wildcards), must occur in the
-- sample number or the patient name, case ignored for ASCII letters.
CREATE OR ALTER PROCEDURE dbo.sp_InstrumentGetHemaSampleNum
    @Mode nvarchar(4000),
    @ResultDate nvarchar(4000),
    @InstrumentID nvarchar(4000),
    @SearchString nvarchar(4000)
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @search nvarchar(4000) = LTRIM(RTRIM(ISNULL(@SearchString, N'')));
    DECLARE @searchPattern nvarchar(4000) =
        N'%' + dbo.tessaly_ascii_lower(REPLACE(REPLACE(REPLACE(REPLACE(@search, N'\', N'\\'), N'%', N'\%'),
                                                       N'_', N'\_'), N'[', N'\[')) + N'%';
    DECLARE @pattern nvarchar(4000) = dbo.tessaly_analyser_pattern(@InstrumentID);
    DECLARE @day date = dbo.tessaly_result_day(@ResultDate);
    DECLARE @nextDay date = DATEADD(day, 1, @day);

    WITH downloaded AS (
        SELECT h.SampleNum COLLATE Latin1_General_100_BIN2 AS SampleNum,
               COALESCE(h.PatientName, N'') COLLATE Latin1_General_100_BIN2 AS PatientName,
               h.Resultdate AS ResultDate,
               COALESCE(h.refnum, N'') COLLATE Latin1_General_100_BIN2 AS RefNum,
               N'HEMATOLOGY' AS Source
          FROM dbo.tbLabInstrumentDLHemaResult h
         WHERE h.Resultdate >= @day AND h.Resultdate < @nextDay
           AND dbo.tessaly_ascii_lower(h.InstrumentID) COLLATE Latin1_General_100_BIN2 LIKE @pattern
        UNION ALL
        SELECT d.SampleNum COLLATE Latin1_General_100_BIN2,
               COALESCE(d.PatientName, N'') COLLATE Latin1_General_100_BIN2,
               d.ResultDate,
               COALESCE(d.RefNum, N'') COLLATE Latin1_General_100_BIN2,
               N'IMMUNOASSAY'
          FROM dbo.tbLabInstrumentDLResult d
         WHERE d.ResultDate >= @day AND d.ResultDate < @nextDay
           AND dbo.tessaly_ascii_lower(d.InstrumentID) COLLATE Latin1_General_100_BIN2 LIKE @pattern
    ),
    matching AS (
        SELECT d.*
          FROM downloaded d
         WHERE @search = N''
            OR dbo.tessaly_ascii_lower(d.SampleNum) COLLATE Latin1_General_100_BIN2 LIKE @searchPattern ESCAPE N'\'
            OR dbo.tessaly_ascii_lower(d.PatientName) COLLATE Latin1_General_100_BIN2 LIKE @searchPattern ESCAPE N'\'
    ),
    bySource AS (
        SELECT SampleNum, PatientName, Source, MIN(ResultDate) AS ResultDate, MAX(RefNum) AS RefNum,
               COUNT(*) AS Results
          FROM matching
         GROUP BY SampleNum, PatientName, Source
    )
    SELECT
        SampleNum,
        PatientName,
        CONVERT(nvarchar(19), MIN(ResultDate), 120) AS ResultDate,
        MAX(RefNum) AS RefNum,
        SUM(Results) AS Results,
        STRING_AGG(Source, N',') WITHIN GROUP (ORDER BY Source) AS Source
    FROM bySource
    GROUP BY SampleNum, PatientName
    ORDER BY dbo.tessaly_leading_integer(SampleNum), SampleNum, PatientName;
END;
GO

------------------------------------------------------------------------
-- Result reports
------------------------------------------------------------------------

-- Both take the report's request number and its mode value ("2" for the
-- cut-off report, the entry mode for the short form), and give one row per
-- result line with the request's header repeated on every row, so that a
-- report needs no second query.

-- Cut-off report: the saved rows in grid order, with who verified them.
CREATE OR ALTER PROCEDURE dbo.Lab_Report_WithCutOff
    @RequestNum nvarchar(4000),
    @ReportMode nvarchar(4000)
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @request nvarchar(4000) = LTRIM(RTRIM(@RequestNum));
    -- A change that cleared a verification amends the request; each row then
    -- shows beside its value the one it held when the last such change came.
    DECLARE @lastClear int = (SELECT MAX(k.ChangeID) FROM dbo.tbLabResultChange k
                               WHERE k.RequestNum = @request AND k.WasVerified = 1);

    WITH lastVerification AS (
        SELECT TOP (1) v.RequestNum, v.EmployeeCode, v.SupervisorId, v.DateVerified
          FROM dbo.tbLabResultVerification v
         WHERE v.RequestNum = @request
         ORDER BY v.DateVerified DESC, v.VerificationID DESC
    )
    SELECT
        r.RequestNum AS RequestNum,
        COALESCE(p.LastName + N', ' + p.FirstName
                 + CASE WHEN COALESCE(p.MiddleName, N'') = N'' THEN N'' ELSE N' ' + p.MiddleName END,
                 N'') AS PatientName,
        COALESCE(r.HospNum, N'') AS HospNum,
        COALESCE(p.Sex, N'') AS Sex,
        COALESCE(CONVERT(nvarchar(10), p.BirthDate, 23), N'') AS BirthDate,
        COALESCE(r.Ward, N'') AS Ward,
        COALESCE(r.RoomId, N'') AS RoomId,
        COALESCE(doctor.Name, N'') AS Doctor,
        CONVERT(nvarchar(19), r.RequestDate, 120) AS RequestDate,
        COALESCE(r.ExamName, N'') AS RequestExam,
        COALESCE(section.LabSection, N'') AS LabSection,
        COALESCE(specimen.Specimen, N'') AS Specimen,
        c.RowNumber AS RowNumber,
        c.ItemID AS ItemID,
        -- A row saved without its name (an analyser identifier with blanks
        -- around it finds none in the grid) still shows the name in the catalogue.
        COALESCE(NULLIF(c.ExamName, N''), exam.ExamName, N'') AS ExamName,
        COALESCE(c.PatientValue, N'') AS PatientValue,
        COALESCE(c.CutOffValue, N'') AS CutOffValue,
        COALESCE(c.result, N'') AS result,
        COALESCE(exam.Unit, N'') AS Unit,
        COALESCE(c.Remarks, N'') AS Remarks,
        COALESCE(c.AccessionNum, N'') AS AccessionNum,
        COALESCE(CONVERT(nvarchar(19), c.DateSubmitted, 120), N'') AS DateSubmitted,
        COALESCE(CONVERT(nvarchar(19), c.LRALogged, 120), N'') AS LRALogged,
        COALESCE(verifier.Name, v.EmployeeCode, N'') AS VerifiedBy,
        COALESCE(NULLIF(LTRIM(RTRIM(supervisor.Name)), N''), N'') AS Supervisor,
        COALESCE(CONVERT(nvarchar(19), v.DateVerified, 120), N'') AS DateVerified,
        COALESCE(@ReportMode, N'') AS ReportMode,
        -- The analyser's flag of the item: its latest download under the
        -- request's order (RefNum); an empty text when none carries one.
        COALESCE((SELECT TOP (1) d.Flag
                    FROM dbo.tbLabInstrumentDLResult d
                    JOIN dbo.tbLabRequest q ON q.RequestNum = c.RequestNum
                   WHERE d.RefNum = q.RefNum
                     AND LTRIM(RTRIM(d.ItemID)) = c.ItemID
                   ORDER BY d.ResultDate DESC, d.DLResultID DESC), N'') AS Flag,
        CASE WHEN @lastClear IS NULL THEN N'' ELSE N'AMENDED' END AS Amended,
        CASE WHEN EXISTS (SELECT prior.OldValue EXCEPT SELECT c.PatientValue)
             THEN COALESCE(prior.OldValue, N'') ELSE N'' END AS PriorValue,
        CASE WHEN EXISTS (SELECT prior.OldResult EXCEPT SELECT c.result)
             THEN COALESCE(prior.OldResult, N'') ELSE N'' END AS PriorResult,
        -- The medical technologist: the employee of the request's logbook entry,
        -- by name (by code when the laboratory's employees do not know it).
        COALESCE((SELECT TOP (1) COALESCE(NULLIF(LTRIM(RTRIM(n.Name)), N''), LTRIM(RTRIM(lb.EmployeeCode)))
                    FROM dbo.tbLabLogbook lb
                    LEFT JOIN dbo.tbLabPersonnel n ON n.PersonnelID = LTRIM(RTRIM(lb.EmployeeCode))
                   WHERE lb.RequestNum = r.RequestNum
                   ORDER BY lb.LogbookID), N'') AS SavedBy,
        -- The recorded call of a critical value: the latest completed record
        -- of the row's item and value; empty texts when there is none.
        COALESCE(cc.Means, N'') AS CriticalMeans,
        COALESCE(cc.CalledName, N'') AS CriticalCalledName,
        COALESCE(CONVERT(nchar(5), cc.DateCalled, 108), N'') AS CriticalTimeCalled,
        COALESCE(cc.ReadBack, N'') AS CriticalReadBack,
        COALESCE(NULLIF(LTRIM(RTRIM(caller.Name)), N''), cc.RecordedBy, N'') AS CriticalCalledBy
    FROM dbo.tbLabResultCutOff c
    JOIN dbo.tbLabRequest r ON r.RequestNum = c.RequestNum
    LEFT JOIN patient_data.dbo.tbPatient p ON p.HospNum = r.HospNum COLLATE DATABASE_DEFAULT
    LEFT JOIN dbo.tbLabPersonnel doctor ON doctor.PersonnelID = r.DoctorID
    LEFT JOIN dbo.tbLabSection section ON section.SectionID = r.SectionID
    LEFT JOIN dbo.tbLabSpecimen specimen ON specimen.SpecimenId = r.SpecimenId
    LEFT JOIN dbo.tbLabExam exam ON exam.ExamId = c.ItemID
    LEFT JOIN lastVerification v ON v.RequestNum = r.RequestNum
    LEFT JOIN dbo.tbLabPersonnel verifier ON verifier.PersonnelID = v.EmployeeCode
    -- Who verified: the supervisor the verification names, else the employee who
    -- recorded it; only by name, never by code.
    LEFT JOIN dbo.tbLabPersonnel supervisor
           ON supervisor.PersonnelID = COALESCE(NULLIF(LTRIM(RTRIM(v.SupervisorId)), N''),
                                                LTRIM(RTRIM(v.EmployeeCode)))
    OUTER APPLY (SELECT TOP (1) q.OldValue, q.OldResult FROM dbo.tbLabResultChange q
                  WHERE q.RequestNum = c.RequestNum AND q.RowNumber = c.RowNumber AND q.ChangeID >= @lastClear
                  ORDER BY q.ChangeID) prior
    OUTER APPLY (SELECT TOP (1) k.Means, k.CalledName, k.DateCalled, k.ReadBack, k.RecordedBy
                   FROM dbo.tbLabCriticalCall k
                  WHERE k.RequestNum = c.RequestNum AND k.ItemID = c.ItemID AND k.PatientValue = c.PatientValue
                    AND k.DateRecorded IS NOT NULL
                  ORDER BY k.CallID DESC) cc
    LEFT JOIN dbo.tbLabPersonnel caller ON caller.PersonnelID = LTRIM(RTRIM(cc.RecordedBy))
    WHERE c.RequestNum = @request
    ORDER BY c.RowNumber;
END;
GO

-- Short-form report: the requested exams in form order. A short form saves
-- no result rows; its values are the analyser results of the sample that
-- the request's save marked as used (the latest marked hematology run gives
-- analyser, sample and day; the latest run of each item on it gives the
-- value), or the values typed by hand (tbLabResultShortForm) when the
-- request's last typed save came no earlier than that mark; EnteredByHand
-- is then 'Y' on every row, and a typed value carries no analyser flag.
-- Remarks and accession number come from the logbook, the verifier as in
-- the cut-off report.
CREATE OR ALTER PROCEDURE dbo.Lab_Report_ShortForm
    @RequestNum nvarchar(4000),
    @ReportMode nvarchar(4000)
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @request nvarchar(4000) = LTRIM(RTRIM(@RequestNum));

    WITH usedRun AS (
        SELECT TOP (1) h.InstrumentID, h.SampleNum, CAST(h.Resultdate AS date) AS day, h.DateUsed
          FROM dbo.tbLabInstrumentDLHemaResult h
         WHERE h.RequestNum = @request
         ORDER BY h.DateUsed DESC, h.DLHemaResultID DESC
    ),
    handEntry AS (
        SELECT 1 AS typed
          FROM (SELECT MAX(t.DateSaved) AS savedAt
                  FROM dbo.tbLabResultShortForm t
                 WHERE t.RequestNum = @request) ts
         WHERE ts.savedAt IS NOT NULL
           AND NOT EXISTS (SELECT 1 FROM usedRun u WHERE u.DateUsed > ts.savedAt)
    ),
    sampleResults AS (
        SELECT LTRIM(RTRIM(d.ItemID)) AS ItemID, d.result, d.Unit, d.Flag,
               ROW_NUMBER() OVER (PARTITION BY LTRIM(RTRIM(d.ItemID))
                                  ORDER BY d.ResultDate DESC, d.DLResultID DESC) AS runFromLast
          FROM dbo.tbLabInstrumentDLResult d
          JOIN usedRun u ON d.InstrumentID = u.InstrumentID AND d.SampleNum = u.SampleNum
         WHERE d.ResultDate >= u.day AND d.ResultDate < DATEADD(day, 1, u.day)
    ),
    firstLog AS (
        SELECT TOP (1) l.RequestNum, l.Remarks, l.AccessionNum, l.DateSubmitted, l.LRALogged
          FROM dbo.tbLabLogbook l
         WHERE l.RequestNum = @request
         ORDER BY l.LogbookID
    ),
    lastVerification AS (
        SELECT TOP (1) v.RequestNum, v.EmployeeCode, v.SupervisorId, v.DateVerified
          FROM dbo.tbLabResultVerification v
         WHERE v.RequestNum = @request
         ORDER BY v.DateVerified DESC, v.VerificationID DESC
    ),
    lines AS (
        SELECT
            r.RequestNum AS RequestNum,
            COALESCE(p.LastName + N', ' + p.FirstName
                     + CASE WHEN COALESCE(p.MiddleName, N'') = N'' THEN N'' ELSE N' ' + p.MiddleName END,
                     N'') AS PatientName,
            COALESCE(r.HospNum, N'') AS HospNum,
            COALESCE(p.Sex, N'') AS Sex,
            COALESCE(CONVERT(nvarchar(10), p.BirthDate, 23), N'') AS BirthDate,
            COALESCE(r.Ward, N'') AS Ward,
            COALESCE(r.RoomId, N'') AS RoomId,
            COALESCE(doctor.Name, N'') AS Doctor,
            CONVERT(nvarchar(19), r.RequestDate, 120) AS RequestDate,
            COALESCE(r.ExamName, N'') AS RequestExam,
            COALESCE(section.LabSection, N'') AS LabSection,
            COALESCE(specimen.Specimen, N'') AS Specimen,
            CAST(ROW_NUMBER() OVER (ORDER BY e.SortOrder, exam.SortOrder,
                                             e.ExamId COLLATE Latin1_General_100_BIN2) AS int) AS RowNumber,
            e.ExamId AS ItemID,
            COALESCE(exam.ExamName, e.ExamId) AS ExamName,
            CASE WHEN hand.typed IS NULL THEN COALESCE(s.result, N'') ELSE COALESCE(t.PatientValue, N'') END AS Value,
            COALESCE(CASE WHEN hand.typed IS NULL THEN NULLIF(s.Unit, N'') END, exam.Unit, N'') AS Unit,
            CASE WHEN hand.typed IS NULL THEN COALESCE(s.Flag, N'') ELSE N'' END AS Flag,
            COALESCE(exam.NormalValue, N'') AS NormalValue,
            COALESCE(l.Remarks, N'') AS Remarks,
            COALESCE(l.AccessionNum, N'') AS AccessionNum,
            COALESCE(CONVERT(nvarchar(19), l.DateSubmitted, 120), N'') AS DateSubmitted,
            COALESCE(CONVERT(nvarchar(19), l.LRALogged, 120), N'') AS LRALogged,
            COALESCE(verifier.Name, v.EmployeeCode, N'') AS VerifiedBy,
            COALESCE(NULLIF(LTRIM(RTRIM(supervisor.Name)), N''), N'') AS Supervisor,
            COALESCE(CONVERT(nvarchar(19), v.DateVerified, 120), N'') AS DateVerified,
            COALESCE(@ReportMode, N'') AS ReportMode,
            -- The medical technologist: the employee of the request's logbook entry,
            -- by name (by code when the laboratory's employees do not know it).
            COALESCE((SELECT TOP (1) COALESCE(NULLIF(LTRIM(RTRIM(n.Name)), N''), LTRIM(RTRIM(lb.EmployeeCode)))
                        FROM dbo.tbLabLogbook lb
                        LEFT JOIN dbo.tbLabPersonnel n ON n.PersonnelID = LTRIM(RTRIM(lb.EmployeeCode))
                       WHERE lb.RequestNum = r.RequestNum
                       ORDER BY lb.LogbookID), N'') AS SavedBy,
            CASE WHEN hand.typed IS NULL THEN N'' ELSE N'Y' END AS EnteredByHand
        FROM dbo.tbLabRequestExam e
        JOIN dbo.tbLabRequest r ON r.RequestNum = e.RequestNum
        LEFT JOIN dbo.tbLabExam exam ON exam.ExamId = e.ExamId
        LEFT JOIN sampleResults s ON s.ItemID = e.ExamId AND s.runFromLast = 1
        LEFT JOIN handEntry hand ON 1 = 1
        LEFT JOIN dbo.tbLabResultShortForm t ON t.RequestNum = r.RequestNum AND t.ItemID = e.ExamId
        LEFT JOIN firstLog l ON l.RequestNum = r.RequestNum
        LEFT JOIN patient_data.dbo.tbPatient p ON p.HospNum = r.HospNum COLLATE DATABASE_DEFAULT
        LEFT JOIN dbo.tbLabPersonnel doctor ON doctor.PersonnelID = r.DoctorID
        LEFT JOIN dbo.tbLabSection section ON section.SectionID = r.SectionID
        LEFT JOIN dbo.tbLabSpecimen specimen ON specimen.SpecimenId = r.SpecimenId
        LEFT JOIN lastVerification v ON v.RequestNum = r.RequestNum
        LEFT JOIN dbo.tbLabPersonnel verifier ON verifier.PersonnelID = v.EmployeeCode
        -- Who verified: the supervisor the verification names, else the employee who
        -- recorded it; only by name, never by code.
        LEFT JOIN dbo.tbLabPersonnel supervisor
               ON supervisor.PersonnelID = COALESCE(NULLIF(LTRIM(RTRIM(v.SupervisorId)), N''),
                                                    LTRIM(RTRIM(v.EmployeeCode)))
        WHERE e.RequestNum = @request
    )
    SELECT * FROM lines ORDER BY RowNumber;
END;
GO
