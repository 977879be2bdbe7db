-- Types of institution of secondary vocational education (T_INSTITUTION.TYPE_OU).

INSERT INTO T_TITUL_TYPE (ID, NAME) VALUES
  (1, 'Техникум'),
  (2, 'Колледж'),
  (3, 'Училище'),
  (4, 'Высшее учебное заведение (отделение СПО)'),
  (5, 'Учреждение НПО (отделение СПО)'),
  (6, 'Иное');
