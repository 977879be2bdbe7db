-- Stored queries without parameters.

-- Institutions for the selectors: the head first, then its branches.
-- iii is the image of the tree node: 0 head, 1 branch.
CREATE VIEW Q_INSTITUTION AS
SELECT ID, PARENT_ID, NAME,
       CASE WHEN ID = PARENT_ID THEN 0 ELSE 1 END AS iii
FROM T_INSTITUTION
ORDER BY CASE WHEN ID = PARENT_ID THEN 0 ELSE 1 END, ID;

CREATE VIEW Q_DIC_FGOS AS
SELECT ID_DIC, KOD, NAME AS Name, KOD || ' ' || NAME AS KOD_NAME
FROM T_DICTIONARY WHERE DIC_TYPE = 1 ORDER BY KOD, ID_DIC;

CREATE VIEW Q_DIC_OKSO AS
SELECT ID_DIC, KOD, NAME AS Name, KOD || ' ' || NAME AS KOD_NAME
FROM T_DICTIONARY WHERE DIC_TYPE = 2 ORDER BY KOD, ID_DIC;

-- Rows 2 and 4 of section 2.9 list the same states.
CREATE VIEW Q_Republic_Str_2 AS
SELECT ID_DIC, KOD, NAME AS Name, KOD || ' ' || NAME AS KOD_NAME
FROM T_DICTIONARY WHERE DIC_TYPE = 3 ORDER BY NAME, ID_DIC;

CREATE VIEW Q_Republic_Str_4 AS
SELECT ID_DIC, KOD, NAME AS Name, KOD || ' ' || NAME AS KOD_NAME
FROM T_DICTIONARY WHERE DIC_TYPE = 3 ORDER BY NAME, ID_DIC;

CREATE VIEW Q_Republic_Str_5 AS
SELECT ID_DIC, KOD, NAME AS Name, KOD || ' ' || NAME AS KOD_NAME
FROM T_DICTIONARY WHERE DIC_TYPE = 4 ORDER BY NAME, ID_DIC;

-- Stored queries with parameters.

-- Parameters: institution, form, form of study, section (passed as text).
-- Returns a record when a total row of the section is missing.
INSERT INTO T_QUERY (NAME, SQL) VALUES ('Q_Count_Primary_Add',
'SELECT r.ID_ROW_NUM
FROM T_Form_Row r
WHERE r.ID_FORM = CAST(?2 AS INTEGER) AND r.ID_SECTION = CAST(?4 AS INTEGER)
  AND NOT EXISTS (SELECT 1 FROM T_DATA d
                  WHERE d.ID = CAST(?1 AS INTEGER) AND d.ID_FORM = CAST(?2 AS INTEGER)
                    AND d.ID_VO = CAST(?3 AS INTEGER) AND d.ID_SECTION = CAST(?4 AS INTEGER)
                    AND d.ID_ROW = r.ID_ROW_NUM AND d.DIC_VAL = 0)
LIMIT 1');

-- Same parameters. Inserts the missing total rows of the section with 0 in
-- every value column.
INSERT INTO T_QUERY (NAME, SQL) VALUES ('Q_Primary_Add',
'INSERT INTO T_DATA (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL,
  GR3, GR4, GR5, GR6, GR7, GR8, GR9, GR10, GR11, GR12, GR13, GR14, GR15, GR16,
  GR17, GR18, GR19, GR20, GR21, GR22, GR23, GR24, GR25, GR26, GR27, GR28)
SELECT DISTINCT CAST(?1 AS INTEGER), CAST(?2 AS INTEGER), CAST(?3 AS INTEGER), CAST(?4 AS INTEGER),
  r.ID_ROW_NUM, 0,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
FROM T_Form_Row r
WHERE r.ID_FORM = CAST(?2 AS INTEGER) AND r.ID_SECTION = CAST(?4 AS INTEGER)
  AND NOT EXISTS (SELECT 1 FROM T_DATA d
                  WHERE d.ID = CAST(?1 AS INTEGER) AND d.ID_FORM = CAST(?2 AS INTEGER)
                    AND d.ID_VO = CAST(?3 AS INTEGER) AND d.ID_SECTION = CAST(?4 AS INTEGER)
                    AND d.ID_ROW = r.ID_ROW_NUM AND d.DIC_VAL = 0)');
