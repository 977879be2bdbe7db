-- The control protocol as the protocol report reads it (its data set
-- "T_Control"): one row per T_ERROR row, the head institution first, then
-- the others by ID, and within an institution in the order the violations
-- were found (T_ERROR's rowid).
--
-- Section is the section's number (T_SECTION.NAME_SHORT, "2.1.1") and
-- Section_name its title (T_SECTION.CAPTION). A ratio across sections
-- (Section_ID 0, which the cross-cell ratio of section 2.1.3 also uses) has no
-- section: Section is empty and Section_name reads "Межраздельный контроль".
-- KOD_NAME is the code and name of the speciality row's dictionary entry,
-- empty for a total row.

-- The fields of T_Control for every T_ERROR row, with the order keys.
CREATE VIEW V_Control AS
SELECT i.PARENT_ID AS PARENT_ID,
       e.ID AS ID,
       e.Form_ID AS Form_ID,
       ifnull(i.NAME, '') AS INSTITUTION,
       CASE WHEN e.Section_ID = 0 THEN '' ELSE ifnull(s.NAME_SHORT, '') END AS Section,
       CASE WHEN e.Section_ID = 0 THEN 'Межраздельный контроль' ELSE ifnull(s.CAPTION, '') END AS Section_name,
       e.VO_ID AS VO,
       ifnull(v.NAME, '') AS VO_NAME,
       CASE WHEN ifnull(e.DIC_VAL, 0) = 0 THEN '' ELSE ifnull(k.KOD || ' ' || k.NAME, '') END AS KOD_NAME,
       e.STRK AS strk,
       e.Name AS err_name,
       e.ERR AS err_value,
       CASE WHEN i.ID = i.PARENT_ID THEN 0 ELSE 1 END AS HEAD_LAST,
       e.rowid AS FOUND
FROM T_ERROR e
LEFT JOIN T_INSTITUTION i ON i.ID = e.ID
LEFT JOIN T_SECTION s ON s.ID_FORM = e.Form_ID AND s.ID_SECTION = e.Section_ID
LEFT JOIN T_VO v ON v.VO = e.VO_ID
LEFT JOIN T_DICTIONARY k ON k.ID_DIC = e.DIC_VAL;

-- Parameters: institution, form (passed as text).
INSERT INTO T_QUERY (NAME, SQL) VALUES ('Q_Err_Rep',
'SELECT PARENT_ID, ID, Form_ID, INSTITUTION, Section, Section_name, VO, VO_NAME, KOD_NAME, strk, err_name, err_value
FROM V_Control
WHERE ID = CAST(?1 AS INTEGER) AND Form_ID = CAST(?2 AS INTEGER)
ORDER BY FOUND');

-- Parameter: form (passed as text).
INSERT INTO T_QUERY (NAME, SQL) VALUES ('Q_Err_Rep_All_OU',
'SELECT PARENT_ID, ID, Form_ID, INSTITUTION, Section, Section_name, VO, VO_NAME, KOD_NAME, strk, err_name, err_value
FROM V_Control
WHERE Form_ID = CAST(?1 AS INTEGER)
ORDER BY HEAD_LAST, ID, FOUND');
