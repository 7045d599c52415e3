-- Korva_ReCheck examination database, PostgreSQL edition, schema version 1.
--
-- Run on an empty database as its owner:
--   createdb -E UTF8 -T template0 korva
--   psql -v ON_ERROR_STOP=1 -d korva -f postgres.sql
--
-- Tables, columns, keys and indexes match the embedded and SQL Server editions. Text
-- columns are citext: they compare, sort and match LIKE without regard to letter
-- case, as the SQL Server database's case-insensitive collation does. The
-- interface-table procedures are functions; "exec p 'a', 'b'" calls p('a', 'b').

CREATE EXTENSION IF NOT EXISTS citext;

-- T-SQL's built-in functions and its '+', so the conditions the centre's staff wrote
-- for SQL Server give SQL Server's answers here. The translator sends Left, Right,
-- SubString and Replace to korva_left, korva_right, korva_substring and
-- korva_replace, IsNull to coalesce, Cast and Convert to korva_cast_int,
-- korva_cast_text, korva_convert and korva_datetime (decimal and float to
-- PostgreSQL's cast), quotes the date part of DateAdd, DateDiff and DatePart, and
-- makes a literal text joined by '+' citext; CharIndex, Len, GetDate, DateAdd,
-- DateDiff, DatePart, Year, Month and Day are called as written. Texts come back
-- citext, so they compare without regard to case as SQL Server's do; failures raise
-- the error SQL Server names. Every function here runs with its caller's rights.

-- A text as SQL Server converts it to an integer type: blanks around it ignored, an
-- empty text 0.
CREATE FUNCTION korva_text_to_int(v text, type text) RETURNS bigint
  LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE t text := btrim(v, E' \t');
BEGIN
  IF t = '' THEN RETURN 0; END IF;
  IF t !~ '^[+-]?[0-9]+$' THEN
    RAISE EXCEPTION USING ERRCODE = '22018', MESSAGE = format(
      'Conversion failed when converting the varchar value ''%s'' to data type %s.', left(v, 100), type);
  END IF;
  IF length(ltrim(t, '+-0')) > 18 THEN
    RAISE EXCEPTION USING ERRCODE = '22003', MESSAGE = format(
      'Arithmetic overflow error converting expression to data type %s.', type);
  END IF;
  RETURN CAST(ltrim(t, '+') AS bigint);
END $$;

CREATE FUNCTION korva_text_to_number(v text) RETURNS numeric
  LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE t text := btrim(v, E' \t');
BEGIN
  IF t = '' THEN RETURN 0; END IF;
  IF t !~* '^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)(e[+-]?[0-9]+)?$' THEN
    RAISE EXCEPTION USING ERRCODE = '22018', MESSAGE = 'Error converting data type varchar to float.';
  END IF;
  RETURN CAST(t AS numeric);
END $$;

-- '+': text + text joins; a number and a text convert the text to the number's type
-- (a text that is no number raises SQL Server's error).
CREATE FUNCTION korva_text_plus_int(citext, bigint) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT korva_text_to_int($1, ''int'') + $2';
CREATE FUNCTION korva_int_plus_text(bigint, citext) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT $1 + korva_text_to_int($2, ''int'')';
CREATE FUNCTION korva_text_plus_int4(citext, int) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT korva_text_to_int($1, ''int'') + $2';
CREATE FUNCTION korva_int4_plus_text(int, citext) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT $1 + korva_text_to_int($2, ''int'')';
CREATE FUNCTION korva_text_plus_number(citext, numeric) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT korva_text_to_number($1) + $2';
CREATE FUNCTION korva_number_plus_text(numeric, citext) RETURNS numeric
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT $1 + korva_text_to_number($2)';
CREATE FUNCTION korva_text_plus_text(citext, citext) RETURNS citext
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT CAST(CAST($1 AS text) || CAST($2 AS text) AS citext)';
CREATE FUNCTION korva_join_texts(text, text) RETURNS citext
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT CAST($1 || $2 AS citext)';
CREATE OPERATOR + (LEFTARG = citext, RIGHTARG = bigint, FUNCTION = korva_text_plus_int);
CREATE OPERATOR + (LEFTARG = bigint, RIGHTARG = citext, FUNCTION = korva_int_plus_text);
-- int itself, so that text + 1 is not torn between bigint and numeric
CREATE OPERATOR + (LEFTARG = citext, RIGHTARG = int, FUNCTION = korva_text_plus_int4);
CREATE OPERATOR + (LEFTARG = int, RIGHTARG = citext, FUNCTION = korva_int4_plus_text);
CREATE OPERATOR + (LEFTARG = citext, RIGHTARG = numeric, FUNCTION = korva_text_plus_number);
CREATE OPERATOR + (LEFTARG = numeric, RIGHTARG = citext, FUNCTION = korva_number_plus_text);
CREATE OPERATOR + (LEFTARG = citext, RIGHTARG = citext, FUNCTION = korva_text_plus_text);
-- What PostgreSQL's own functions return (upper, ltrim, ...) joins too.
CREATE OPERATOR + (LEFTARG = text, RIGHTARG = text, FUNCTION = korva_join_texts);

CREATE FUNCTION charindex(f text, s text, start bigint DEFAULT 1) RETURNS bigint
  LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  first bigint := greatest(start, 1);
  at int;
BEGIN
  IF f = '' THEN RETURN 0; END IF;
  at := strpos(lower(substr(s, CAST(least(first, 1073741824) AS int))), lower(f));
  RETURN CASE WHEN at = 0 THEN 0 ELSE at + first - 1 END;
END $$;

CREATE FUNCTION len(s text) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT CAST(length(rtrim($1, '' '')) AS bigint)';

CREATE FUNCTION korva_count(n bigint, fn text) RETURNS int
  LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
  IF n < 0 THEN
    RAISE EXCEPTION USING ERRCODE = '22023',
      MESSAGE = format('Invalid length parameter passed to the %s function.', fn);
  END IF;
  RETURN CAST(least(n, 1073741824) AS int);
END $$;

CREATE FUNCTION korva_left(s text, n bigint) RETURNS citext
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT CAST(left($1, korva_count($2, ''left'')) AS citext)';
CREATE FUNCTION korva_right(s text, n bigint) RETURNS citext
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT CAST(right($1, korva_count($2, ''right'')) AS citext)';

-- Characters start .. start + n - 1, of which those from 1 on exist.
CREATE FUNCTION korva_substring(s text, start bigint, n bigint) RETURNS citext
  LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  count int := korva_count(n, 'substring');
  first bigint := greatest(start, 1);
  stop bigint := start + count;  -- one past
BEGIN
  IF stop <= first OR first > 1073741824 THEN RETURN ''; END IF;
  RETURN CAST(substr(s, CAST(first AS int), CAST(least(stop - first, 1073741824) AS int)) AS citext);
END $$;

-- Every match of f, letters' case ignored.
CREATE FUNCTION korva_replace(s text, f text, r text) RETURNS citext
  LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT CAST(CASE WHEN $2 = '' THEN $1 ELSE
    regexp_replace($1, regexp_replace($2, '([\[\].^$*+?(){}|\\-])', '\\\1', 'g'),
                   replace($3, '\', '\\'), 'gi') END AS citext)
$$;

CREATE FUNCTION getdate() RETURNS timestamp
  LANGUAGE sql STABLE AS 'SELECT CAST(localtimestamp(3) AS timestamp)';

-- SQL Server's datetime range.
CREATE FUNCTION korva_in_range(d timestamp) RETURNS timestamp
  LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
  IF d < timestamp '1753-01-01' OR d >= timestamp '10000-01-01' THEN
    RAISE EXCEPTION USING ERRCODE = '22008',
      MESSAGE = 'Adding a value to a ''datetime'' column caused an overflow.';
  END IF;
  RETURN d;
END $$;

-- A text as SQL Server reads a datetime: yyyy-m-d, yyyy/m/d, yyyy.m.d or yyyymmdd,
-- then optionally ' ' or 'T' and hh:nn[:ss[.zzz]]; or a time alone (on 1900-01-01);
-- an empty text is 1900-01-01. A number counts days from 1900-01-01.
CREATE FUNCTION korva_datetime(v text) RETURNS timestamp
  LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  t text := btrim(v, E' \t');
  d text[];
  tm text[];
  y int := 1900; mo int := 1; dd int := 1; h int := 0; mi int := 0; sec int := 0;
  ms int := 0;
  rest text;
BEGIN
  IF t = '' THEN RETURN timestamp '1900-01-01'; END IF;
  IF strpos(t, ':') > 0 AND (t !~ '[-/.]' OR strpos(t, ':') < coalesce(
      nullif(least(nullif(strpos(t, '-'), 0), nullif(strpos(t, '/'), 0), nullif(strpos(t, '.'), 0)), 0),
      2147483647)) THEN
    rest := t;
  ELSE
    d := regexp_match(t, '^([0-9]{4})([0-9]{2})([0-9]{2})(?:[ T]+(.*))?$');
    IF d IS NULL THEN
      d := regexp_match(t, '^([0-9]{4})([-/.])([0-9]{1,2})\2([0-9]{1,2})(?:[ T]+(.*))?$');
      IF d IS NOT NULL THEN d := ARRAY[d[1], d[3], d[4], d[5]]; END IF;
    END IF;
    IF d IS NULL THEN
      RAISE EXCEPTION USING ERRCODE = '22007',
        MESSAGE = 'Conversion failed when converting date and/or time from character string.';
    END IF;
    y := d[1]; mo := d[2]; dd := d[3];
    rest := d[4];
  END IF;
  IF rest IS NOT NULL THEN
    tm := regexp_match(rest, '^([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2})(?:\.([0-9]+))?)?$');
    IF tm IS NULL THEN
      RAISE EXCEPTION USING ERRCODE = '22007',
        MESSAGE = 'Conversion failed when converting date and/or time from character string.';
    END IF;
    h := tm[1]; mi := tm[2]; sec := coalesce(tm[3], '0');
    ms := coalesce(rpad(left(tm[4], 3), 3, '0'), '0');
  END IF;
  IF y < 1753 OR mo NOT BETWEEN 1 AND 12 OR dd < 1
     OR dd > extract(day FROM make_date(y, mo, 1) + interval '1 month - 1 day')
     OR h > 23 OR mi > 59 OR sec > 59 THEN
    RAISE EXCEPTION USING ERRCODE = '22007',
      MESSAGE = 'Conversion failed when converting date and/or time from character string.';
  END IF;
  RETURN make_timestamp(y, mo, dd, h, mi, sec + ms / 1000.0);
END $$;
CREATE FUNCTION korva_datetime(v numeric) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT korva_in_range(timestamp '1900-01-01' + CAST(round($1 * 86400000) AS bigint) * interval '1 millisecond')
$$;
CREATE FUNCTION korva_datetime(v timestamp) RETURNS timestamp
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT $1';

-- A date part's name as DateAdd, DateDiff and DatePart take it, in one spelling.
CREATE FUNCTION korva_part(name text, fn text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE p text := lower(btrim(name, E' \t'));
BEGIN
  RETURN CASE
    WHEN p IN ('year', 'yy', 'yyyy') THEN 'year'
    WHEN p IN ('quarter', 'qq', 'q') THEN 'quarter'
    WHEN p IN ('month', 'mm', 'm') THEN 'month'
    WHEN p IN ('dayofyear', 'dy', 'y') THEN 'dayofyear'
    WHEN p IN ('day', 'dd', 'd') THEN 'day'
    WHEN p IN ('week', 'wk', 'ww') THEN 'week'
    WHEN p IN ('weekday', 'dw', 'w') THEN 'weekday'
    WHEN p IN ('hour', 'hh') THEN 'hour'
    WHEN p IN ('minute', 'mi', 'n') THEN 'minute'
    WHEN p IN ('second', 'ss', 's') THEN 'second'
    WHEN p IN ('millisecond', 'ms') THEN 'millisecond'
    ELSE korva_raise_part(name, fn) END;
END $$;
CREATE FUNCTION korva_raise_part(name text, fn text) RETURNS text
  LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = '22023',
    MESSAGE = format('''%s'' is not a recognized %s option.', left(name, 100), fn);
END $$;

CREATE FUNCTION dateadd(part text, n numeric, d timestamp) RETURNS timestamp
  LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  p text := korva_part(part, 'dateadd');
  k bigint;
BEGIN
  IF n IS NULL OR d IS NULL THEN RETURN NULL; END IF;
  IF abs(trunc(n)) > 2147483647 THEN PERFORM korva_in_range(timestamp '0001-01-01'); END IF;
  k := trunc(n);
  RETURN korva_in_range(d + k * CASE p
    WHEN 'year' THEN interval '1 year' WHEN 'quarter' THEN interval '3 months'
    WHEN 'month' THEN interval '1 month' WHEN 'week' THEN interval '7 days'
    WHEN 'hour' THEN interval '1 hour' WHEN 'minute' THEN interval '1 minute'
    WHEN 'second' THEN interval '1 second' WHEN 'millisecond' THEN interval '1 millisecond'
    ELSE interval '1 day' END);
END $$;
CREATE FUNCTION dateadd(part text, n numeric, d text) RETURNS timestamp
  LANGUAGE sql IMMUTABLE AS 'SELECT dateadd($1, $2, korva_datetime($3))';

-- Boundaries of the part crossed from a to b, as SQL Server counts them (weeks
-- begin on Sunday).
CREATE FUNCTION datediff(part text, a timestamp, b timestamp) RETURNS bigint
  LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  p text := korva_part(part, 'datediff');
  da bigint;
  db bigint;
BEGIN
  IF a IS NULL OR b IS NULL THEN RETURN NULL; END IF;
  da := CAST(a AS date) - date '1970-01-01';
  db := CAST(b AS date) - date '1970-01-01';
  RETURN CASE p
    WHEN 'year' THEN extract(year FROM b) - extract(year FROM a)
    WHEN 'quarter' THEN (extract(year FROM b) * 4 + extract(quarter FROM b))
                        - (extract(year FROM a) * 4 + extract(quarter FROM a))
    WHEN 'month' THEN (extract(year FROM b) * 12 + extract(month FROM b))
                      - (extract(year FROM a) * 12 + extract(month FROM a))
    WHEN 'week' THEN floor((db + 4) / 7.0) - floor((da + 4) / 7.0)
    WHEN 'hour' THEN (db * 24 + extract(hour FROM b)) - (da * 24 + extract(hour FROM a))
    WHEN 'minute' THEN (db * 1440 + extract(hour FROM b) * 60 + extract(minute FROM b))
                       - (da * 1440 + extract(hour FROM a) * 60 + extract(minute FROM a))
    WHEN 'second' THEN floor(extract(epoch FROM b)) - floor(extract(epoch FROM a))
    WHEN 'millisecond' THEN floor(extract(epoch FROM b) * 1000) - floor(extract(epoch FROM a) * 1000)
    ELSE db - da END;
END $$;
CREATE FUNCTION datediff(part text, a text, b text) RETURNS bigint
  LANGUAGE sql IMMUTABLE AS 'SELECT datediff($1, korva_datetime($2), korva_datetime($3))';
CREATE FUNCTION datediff(part text, a timestamp, b text) RETURNS bigint
  LANGUAGE sql IMMUTABLE AS 'SELECT datediff($1, $2, korva_datetime($3))';
CREATE FUNCTION datediff(part text, a text, b timestamp) RETURNS bigint
  LANGUAGE sql IMMUTABLE AS 'SELECT datediff($1, korva_datetime($2), $3)';

CREATE FUNCTION datepart(part text, d timestamp) RETURNS bigint
  LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE p text := korva_part(part, 'datepart');
BEGIN
  IF d IS NULL THEN RETURN NULL; END IF;
  RETURN CASE p
    WHEN 'year' THEN extract(year FROM d)
    WHEN 'quarter' THEN extract(quarter FROM d)
    WHEN 'month' THEN extract(month FROM d)
    WHEN 'dayofyear' THEN extract(doy FROM d)
    WHEN 'day' THEN extract(day FROM d)
    -- weeks begin on Sunday; the week of 1 January is the first
    WHEN 'week' THEN floor((extract(doy FROM d) + extract(dow FROM date_trunc('year', d)) - 1) / 7) + 1
    WHEN 'weekday' THEN extract(dow FROM d) + 1
    WHEN 'hour' THEN extract(hour FROM d)
    WHEN 'minute' THEN extract(minute FROM d)
    WHEN 'second' THEN floor(extract(second FROM d))
    ELSE floor(extract(milliseconds FROM d)) - floor(extract(second FROM d)) * 1000 END;
END $$;
CREATE FUNCTION datepart(part text, d text) RETURNS bigint
  LANGUAGE sql IMMUTABLE AS 'SELECT datepart($1, korva_datetime($2))';

CREATE FUNCTION year(d timestamp) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT CAST(extract(year FROM $1) AS bigint)';
CREATE FUNCTION year(d text) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT year(korva_datetime($1))';
CREATE FUNCTION month(d timestamp) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT CAST(extract(month FROM $1) AS bigint)';
CREATE FUNCTION month(d text) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT month(korva_datetime($1))';
CREATE FUNCTION day(d timestamp) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT CAST(extract(day FROM $1) AS bigint)';
CREATE FUNCTION day(d text) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT day(korva_datetime($1))';

-- Convert(varchar, datetime, style).
CREATE FUNCTION korva_styled(d timestamp, style int) RETURNS text
  LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  y text := CASE WHEN style >= 100 THEN to_char(d, 'YYYY') ELSE to_char(d, 'YY') END;
  mm text := to_char(d, 'MM');
  dd text := to_char(d, 'DD');
  tm text := to_char(d, 'HH24:MI:SS');
  ms text := to_char(d, 'MS');
  ymd text := to_char(d, 'YYYY-MM-DD');
  short int := CASE WHEN style >= 100 THEN style - 100 ELSE style END;
BEGIN
  IF style IN (0, 100) THEN
    RETURN to_char(d, 'Mon') || ' ' || lpad(to_char(d, 'FMDD'), 2) || ' ' || to_char(d, 'YYYY')
           || ' ' || lpad(to_char(d, 'FMHH12'), 2) || ':' || to_char(d, 'MI') || to_char(d, 'AM');
  END IF;
  CASE short
    WHEN 1 THEN RETURN mm || '/' || dd || '/' || y;
    WHEN 2 THEN RETURN y || '.' || mm || '.' || dd;
    WHEN 3 THEN RETURN dd || '/' || mm || '/' || y;
    WHEN 4 THEN RETURN dd || '.' || mm || '.' || y;
    WHEN 5 THEN RETURN dd || '-' || mm || '-' || y;
    WHEN 8 THEN RETURN tm;
    WHEN 10 THEN RETURN mm || '-' || dd || '-' || y;
    WHEN 11 THEN RETURN y || '/' || mm || '/' || dd;
    WHEN 12 THEN RETURN y || mm || dd;
    ELSE NULL;
  END CASE;
  CASE style
    WHEN 20, 120 THEN RETURN ymd || ' ' || tm;
    WHEN 21, 25, 121 THEN RETURN ymd || ' ' || tm || '.' || ms;
    WHEN 23 THEN RETURN ymd;
    WHEN 126 THEN RETURN ymd || 'T' || tm || CASE WHEN ms = '000' THEN '' ELSE '.' || ms END;
    ELSE NULL;
  END CASE;
  RAISE EXCEPTION USING ERRCODE = '22023', MESSAGE = format(
    '%s is not a valid style number when converting from datetime to a character string.', style);
END $$;

-- A text cut or padded to the type's length (30 without one, as SQL Server).
CREATE FUNCTION korva_sized(v text, type text, number boolean) RETURNS citext
  LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  m text[] := regexp_match(lower(type), '^\s*\[?(n?var)?(char|text)\]?\s*(?:\(\s*([0-9]+|max)\s*\))?\s*$');
  size int;
BEGIN
  IF m IS NULL OR m[2] = 'text' OR m[3] = 'max' THEN RETURN v; END IF;
  size := coalesce(CAST(m[3] AS int), 30);
  IF length(v) > size THEN
    IF number THEN
      RAISE EXCEPTION USING ERRCODE = '22003', MESSAGE = format(
        'Arithmetic overflow error converting numeric to data type %s.', lower(type));
    END IF;
    RETURN left(v, size);
  END IF;
  IF m[1] IS NULL THEN RETURN rpad(v, size); END IF;  -- char(n)
  RETURN v;
END $$;

-- Convert(text type, v[, style]): a style formats a datetime; a text that is no date
-- keeps its own form.
CREATE FUNCTION korva_convert(type text, v text, style int DEFAULT NULL) RETURNS citext
  LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE d timestamp;
BEGIN
  IF v IS NULL THEN RETURN NULL; END IF;
  IF style IS NOT NULL THEN
    BEGIN
      d := korva_datetime(v);
    EXCEPTION WHEN invalid_datetime_format THEN
      d := NULL;
    END;
    IF d IS NOT NULL THEN RETURN korva_sized(korva_styled(d, style), type, false); END IF;
  END IF;
  RETURN korva_sized(v, type, false);
END $$;
CREATE FUNCTION korva_convert(type text, v timestamp, style int DEFAULT NULL) RETURNS citext
  LANGUAGE sql IMMUTABLE AS
  'SELECT korva_sized(korva_styled($2, coalesce($3, 0)), $1, false)';
CREATE FUNCTION korva_convert(type text, v numeric, style int DEFAULT NULL) RETURNS citext
  LANGUAGE sql IMMUTABLE AS 'SELECT korva_sized(CAST($2 AS text), $1, true)';
CREATE FUNCTION korva_cast_text(v text, type text) RETURNS citext
  LANGUAGE sql IMMUTABLE AS 'SELECT korva_convert($2, $1)';
CREATE FUNCTION korva_cast_text(v timestamp, type text) RETURNS citext
  LANGUAGE sql IMMUTABLE AS 'SELECT korva_convert($2, $1)';
CREATE FUNCTION korva_cast_text(v numeric, type text) RETURNS citext
  LANGUAGE sql IMMUTABLE AS 'SELECT korva_convert($2, $1)';

-- Cast(v As int), and bigint, smallint, tinyint, bit: a number is cut to its whole
-- part, a text read as SQL Server reads it; out of the type's range is an overflow.
CREATE FUNCTION korva_int_in_range(n numeric, type text) RETURNS bigint
  LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  t text := CASE lower(type) WHEN 'integer' THEN 'int' ELSE lower(type) END;
  lo numeric := CASE t WHEN 'bigint' THEN -9223372036854775808 WHEN 'smallint' THEN -32768
                       WHEN 'tinyint' THEN 0 ELSE -2147483648 END;
  hi numeric := CASE t WHEN 'bigint' THEN 9223372036854775807 WHEN 'smallint' THEN 32767
                       WHEN 'tinyint' THEN 255 ELSE 2147483647 END;
BEGIN
  IF t = 'bit' THEN RETURN CASE WHEN n = 0 THEN 0 ELSE 1 END; END IF;
  IF n < lo OR n > hi THEN
    RAISE EXCEPTION USING ERRCODE = '22003', MESSAGE = format(
      'Arithmetic overflow error converting expression to data type %s.', t);
  END IF;
  RETURN n;
END $$;
CREATE FUNCTION korva_cast_int(v numeric, type text) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT AS 'SELECT korva_int_in_range(trunc($1), $2)';
CREATE FUNCTION korva_cast_int(v text, type text) RETURNS bigint
  LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT CASE WHEN lower($2) = 'bit' AND lower(btrim($1)) IN ('true', 'false')
              THEN CASE WHEN lower(btrim($1)) = 'true' THEN 1 ELSE 0 END
              ELSE korva_int_in_range(korva_text_to_int($1,
                     CASE lower($2) WHEN 'integer' THEN 'int' ELSE lower($2) END), $2) END
$$;

-- One row per visit, keyed by its bar code. A first visit has an empty FirstBarID, a
-- re-check visit holds the bar code of the first visit there.
CREATE TABLE TJPersonRecs (
  BarID citext NOT NULL CONSTRAINT PK_TJPersonRecs PRIMARY KEY,
  Name citext DEFAULT '',
  AreaName citext DEFAULT '',
  BatchID citext DEFAULT '',
  Birthday timestamp,
  CardType citext DEFAULT '',
  CardYears int DEFAULT 0,
  ChkDt timestamp,
  DeployDt timestamp,
  Doctor citext DEFAULT '',
  Evaluate citext DEFAULT '',
  FormPCount int DEFAULT 0,
  NameOfUnits citext DEFAULT '',
  Nationality citext DEFAULT '',
  NoOfIDCard citext DEFAULT '',
  PassWord citext DEFAULT '',
  Rebate citext DEFAULT '',
  RegDate timestamp,
  RegisterMan citext DEFAULT '',
  SecDt timestamp,
  Sex citext DEFAULT '',
  ShortNameOfUnits citext DEFAULT '',
  VerifyCode citext DEFAULT '',
  Status citext DEFAULT '',
  Term timestamp,
  TestID int NOT NULL DEFAULT 0,
  Trade citext DEFAULT '',
  TypeOfUnits citext DEFAULT '',
  TypeOfWork citext DEFAULT '',
  SelItemType int DEFAULT 0,
  SelItemCodes citext DEFAULT '',
  ArchivesID citext DEFAULT '',
  ResultFlag int DEFAULT 0,
  pxDeployDt timestamp,
  pxTerm timestamp,
  pxCardYears int DEFAULT 0,
  DefSetCodes citext DEFAULT '',
  Vocational smallint DEFAULT 0,
  Appraise citext DEFAULT '',
  HazardName citext DEFAULT '',
  CareerName citext DEFAULT '',
  ExportFlag int DEFAULT 0,
  ExportDate timestamp,
  ImportFlag int DEFAULT 0,
  ImportDate timestamp,
  CountrysideFlag citext DEFAULT '',
  ReAppraise citext DEFAULT '',
  MarrStatus citext DEFAULT '',
  WorkDate timestamp,
  CountryName citext DEFAULT '',
  WorkAge citext DEFAULT '',
  MainDoc citext DEFAULT '',
  SectorID citext DEFAULT '',
  JinJiResult citext DEFAULT '',
  JinJiYiJian citext DEFAULT '',
  OtherResult citext DEFAULT '',
  OtherResultYiJian citext DEFAULT '',
  Department citext DEFAULT '',
  OccupationalDisease smallint DEFAULT 0,
  OccupationalJinJi smallint DEFAULT 0,
  IsReCheck smallint NOT NULL DEFAULT 0,
  IsOtherResult smallint DEFAULT 0,
  IsCheckFlag smallint NOT NULL DEFAULT 0,
  ContractCode citext DEFAULT '',
  MainDate timestamp,
  FirstBarID citext NOT NULL DEFAULT '',
  CardPrintedFlag smallint DEFAULT 0,
  XId citext DEFAULT '',
  XIdDate timestamp
);

-- All visits of a person in examination order, and the open re-check test.
CREATE INDEX IX_TJPersonRecs_FirstBarID ON TJPersonRecs (FirstBarID, TestID);

-- One re-check visit per examination number of a first visit, whichever workstation
-- registers it.
CREATE UNIQUE INDEX UX_TJPersonRecs_ReCheck ON TJPersonRecs (FirstBarID, TestID)
  WHERE FirstBarID <> '';

-- The search for first visits concluded for re-check.
CREATE INDEX IX_TJPersonRecs_IsReCheck ON TJPersonRecs (IsReCheck, FirstBarID);
CREATE INDEX IX_TJPersonRecs_ReCheckUnit ON TJPersonRecs (IsReCheck, FirstBarID, NameOfUnits, RegDate);

-- One result per visit, item and examination number; the key also finds a visit's
-- results by bar code.
CREATE TABLE TJCheckResults (
  BarID citext NOT NULL,
  ChkDoc citext DEFAULT '',
  ChkDt timestamp,
  ChkFlag smallint DEFAULT 0,
  ItemCode citext NOT NULL,
  Memo citext DEFAULT '',
  ResultValue citext DEFAULT '',
  TestID int NOT NULL DEFAULT 0,
  ResultFlag int DEFAULT 0,
  ChkSec int DEFAULT 0,
  IsInstrument int DEFAULT 0,
  SampleFlag int DEFAULT 0,
  IsAddItem int DEFAULT 0,
  Rm double precision DEFAULT 0,
  Rebate double precision DEFAULT 0,
  chuliyijian citext DEFAULT '',
  tijianjielun citext DEFAULT '',
  Propose citext DEFAULT '',
  HazardNames citext DEFAULT '',
  ItemMustCheck int DEFAULT 0,
  IsAppraise citext DEFAULT '',
  Units citext DEFAULT '',
  CONSTRAINT PK_TJCheckResults PRIMARY KEY (BarID, ItemCode, TestID)
);

-- Criteria that apply to a result; the key's first three columns find a result's rows.
CREATE TABLE TJCheckResultsDesc (
  BarID citext NOT NULL,
  ItemCode citext NOT NULL,
  TestID int NOT NULL DEFAULT 0,
  CriterionID int NOT NULL,
  CONSTRAINT PK_TJCheckResultsDesc PRIMARY KEY (BarID, ItemCode, TestID, CriterionID)
);

-- At most one photo per visit, a complete JPEG stream (possibly empty).
CREATE TABLE TJPhoto (
  BarID citext NOT NULL CONSTRAINT PK_TJPhoto PRIMARY KEY,
  Operator citext DEFAULT '',
  Photo bytea,
  DateOfOperation timestamp,
  TypeOfPhoto citext DEFAULT ''
);

-- Items whose new results are handed to an interface procedure.
CREATE TABLE TJItemSendToInterface (
  ItemCode citext NOT NULL CONSTRAINT PK_TJItemSendToInterface PRIMARY KEY,
  SendToInterface citext DEFAULT ''
);

-- Interface table filled by p_SendToBInterface for the ultrasound workstation.
CREATE TABLE TJBInterface (
  BarID citext NOT NULL,
  ItemCode citext NOT NULL,
  TestID int NOT NULL DEFAULT 0,
  SendTime timestamp
);

CREATE INDEX IX_TJBInterface_Result ON TJBInterface (BarID, ItemCode, TestID);

-- Coded vocabularies, grouped by ParentDictID (06: result conclusion codes).
CREATE TABLE TJDict (
  DictID citext NOT NULL CONSTRAINT PK_TJDict PRIMARY KEY,
  ParentDictID citext DEFAULT '',
  DictName citext DEFAULT '',
  Grade int DEFAULT 0,
  Value citext DEFAULT '',
  TypeOfValue citext DEFAULT '',
  PYCode citext DEFAULT '',
  WBCode citext DEFAULT '',
  IsDefault smallint DEFAULT 0,
  Remark citext DEFAULT ''
);

-- A group's entries in DictID order.
CREATE INDEX IX_TJDict_ParentDictID ON TJDict (ParentDictID, DictID);

-- The examination item catalogue. ItemID is drawn by the library (highest plus one).
CREATE TABLE TJItem (
  ItemID int NOT NULL CONSTRAINT PK_TJItem PRIMARY KEY,
  ItemCode citext NOT NULL CONSTRAINT UQ_TJItem_ItemCode UNIQUE,
  ItemName citext NOT NULL DEFAULT '',
  AbCustom citext DEFAULT '',
  AbForPY citext DEFAULT '',
  AbForWB citext DEFAULT '',
  AliasID citext DEFAULT '',
  CheckOrder int DEFAULT 0,
  DispOrder int DEFAULT 0,
  HintForLower citext DEFAULT '',
  HintForUpper citext DEFAULT '',
  IsSecCheck smallint DEFAULT 0,
  IsInUse smallint DEFAULT 1,
  IsRePorted smallint DEFAULT 0,
  ItemUnit citext DEFAULT '',
  LowerLimit citext DEFAULT '',
  UpLimit citext DEFAULT '',
  Max citext DEFAULT '',
  Min citext DEFAULT '',
  NaturalResult citext DEFAULT '',
  ResultType int DEFAULT 0,
  SampleTypeID int DEFAULT 0,
  Sex citext DEFAULT '',
  UnitPrice double precision DEFAULT 0,
  StandItemName citext DEFAULT '',
  CateId int DEFAULT 0,
  CateName citext DEFAULT '',
  ChargeType citext DEFAULT '',
  ItemType int NOT NULL DEFAULT 0,
  ItemsString citext DEFAULT '',
  IsHaveExamProcess smallint DEFAULT 0,
  IsInstrument smallint DEFAULT 0,
  ValueFormat citext DEFAULT '',
  ExcludeItems citext DEFAULT ''
);

-- The catalogue order and the lookups by type or name.
CREATE INDEX IX_TJItem_ItemType ON TJItem (ItemType, ItemName);

CREATE INDEX IX_TJItem_ItemName ON TJItem (ItemName);

-- Charge rows of a visit; ID is assigned by the database.
CREATE TABLE TJCharge (
  ID int GENERATED BY DEFAULT AS IDENTITY NOT NULL CONSTRAINT PK_TJCharge PRIMARY KEY,
  BarID citext NOT NULL,
  ItemName citext DEFAULT '',
  Rm double precision DEFAULT 0,
  Om double precision DEFAULT 0,
  Rebate double precision DEFAULT 1,
  BFlag smallint DEFAULT 0,
  Memo citext DEFAULT '',
  BillType citext DEFAULT '',
  BillNo citext DEFAULT '',
  TestID int NOT NULL DEFAULT 0,
  GetDt timestamp,
  DeptNo citext DEFAULT '',
  ItemCode citext DEFAULT '',
  RebateName citext DEFAULT ''
);

CREATE INDEX IX_TJCharge_BarID ON TJCharge (BarID, TestID);

-- Sample types; ID is assigned by the database, SampleTypeID is the number items use.
CREATE TABLE TJSampleType (
  ID int GENERATED BY DEFAULT AS IDENTITY NOT NULL CONSTRAINT PK_TJSampleType PRIMARY KEY,
  SampleTypeID int NOT NULL DEFAULT 0,
  SampleTypeName citext DEFAULT ''
);

CREATE INDEX IX_TJSampleType_SampleTypeID ON TJSampleType (SampleTypeID);

-- Specimens of a visit, identified by bar code, sample type and sample number.
CREATE TABLE TJSamples (
  BarID citext NOT NULL,
  SampleID citext NOT NULL,
  SampleDT timestamp,
  SampleDoc citext DEFAULT '',
  IsInUse smallint DEFAULT 1,
  AddItemFlag int DEFAULT 0,
  InPutTime timestamp,
  InPutMan citext DEFAULT '',
  TestID int NOT NULL DEFAULT 0,
  SampleTypeID int NOT NULL DEFAULT 0,
  CONSTRAINT PK_TJSamples PRIMARY KEY (BarID, SampleTypeID, SampleID)
);

-- The latest sample of a visit, examination number and type.
CREATE INDEX IX_TJSamples_Latest ON TJSamples (BarID, TestID, SampleTypeID, InPutTime);

-- The visit of a sample number.
CREATE INDEX IX_TJSamples_SampleID ON TJSamples (SampleID);

-- Re-check rules: the items CheckItemNames replace a code of reCheckItemcodes.
CREATE TABLE TJReCheckItemRecords (
  ID int GENERATED BY DEFAULT AS IDENTITY NOT NULL CONSTRAINT PK_TJReCheckItemRecords PRIMARY KEY,
  ProcessName citext DEFAULT '',
  CheckItemNames citext DEFAULT '',
  reCheckItemcodes citext DEFAULT '',
  PRI int DEFAULT 0
);

CREATE INDEX IX_TJReCheckItemRecords_Codes ON TJReCheckItemRecords (reCheckItemcodes);

-- Items that count for the appraisal.
CREATE TABLE TJSummaryItemSet (
  ItemCode citext NOT NULL CONSTRAINT PK_TJSummaryItemSet PRIMARY KEY,
  IsAppraise smallint DEFAULT 0
);

-- Items that a hazard requires for an examination category.
CREATE TABLE TJHazardCheckItem (
  HazardName citext NOT NULL,
  CareerName citext NOT NULL,
  ItemCode citext NOT NULL,
  CONSTRAINT PK_TJHazardCheckItem PRIMARY KEY (HazardName, CareerName, ItemCode)
);

-- Contracts with employers; ID is assigned by the database.
CREATE TABLE TJContract (
  ID int GENERATED BY DEFAULT AS IDENTITY NOT NULL CONSTRAINT PK_TJContract PRIMARY KEY,
  Code citext NOT NULL DEFAULT '',
  RegDate timestamp,
  WriteDate timestamp,
  UnitName citext DEFAULT ''
);

CREATE INDEX IX_TJContract_Code ON TJContract (Code);

-- The visits as the reading parts see them. A plain projection of the table, so
-- lookups through it use the table's indexes.
CREATE VIEW TJPersonBaseView AS
SELECT BarID, Name, AreaName, BatchID, Birthday, CardType, CardYears, ChkDt, DeployDt,
       Doctor, Evaluate, FormPCount, NameOfUnits, Nationality, NoOfIDCard, PassWord,
       Rebate, RegDate, RegisterMan, SecDt, Sex, ShortNameOfUnits, VerifyCode, Status,
       Term, TestID, Trade, TypeOfUnits, TypeOfWork, SelItemType, SelItemCodes,
       ArchivesID, ResultFlag, pxDeployDt, pxTerm, pxCardYears, DefSetCodes, Vocational,
       Appraise, HazardName, CareerName, ExportFlag, ExportDate, ImportFlag, ImportDate,
       CountrysideFlag, ReAppraise, MarrStatus, WorkDate, CountryName, WorkAge, MainDoc,
       SectorID, JinJiResult, JinJiYiJian, OtherResult, OtherResultYiJian, Department,
       OccupationalDisease, OccupationalJinJi, IsReCheck, IsOtherResult, IsCheckFlag,
       ContractCode, MainDate, FirstBarID, CardPrintedFlag, XId, XIdDate
FROM TJPersonRecs;

-- The results as the per-examination lists read them: the table's own columns only,
-- so the joined reads select each catalogue and examinee column once.
CREATE VIEW TJCheckResultsBaseView AS
SELECT BarID, ChkDoc, ChkDt, ChkFlag, ItemCode, Memo, ResultValue, TestID, ResultFlag,
       ChkSec, IsInstrument, SampleFlag, IsAddItem, Rm, Rebate, chuliyijian, tijianjielun,
       Propose, HazardNames, ItemMustCheck, IsAppraise, Units
FROM TJCheckResults;

-- The items (combined items, check sets) that a hazard requires for a category,
-- with their catalogue name and type; codes missing from the catalogue drop out.
CREATE VIEW TJHazardView AS
SELECT h.HazardName, h.CareerName, h.ItemCode, i.ItemName, i.ItemType
FROM TJHazardCheckItem h
INNER JOIN TJItem i ON i.ItemCode = h.ItemCode;

-- exec p_SendToBInterface BarID, ItemCode, TestID: queue a new result for the
-- ultrasound workstation. The library passes all three values as strings.
CREATE FUNCTION p_SendToBInterface(p_BarID text, p_ItemCode text, p_TestID text)
RETURNS void LANGUAGE sql AS
'INSERT INTO TJBInterface (BarID, ItemCode, TestID, SendTime)
 VALUES (p_BarID, p_ItemCode, CAST(p_TestID AS int), localtimestamp(0))';

-- Schema version, for later migrations.
CREATE TABLE KorvaSchema (
  Version int NOT NULL
);

INSERT INTO KorvaSchema (Version) VALUES (1);

-- ---------------------------------------------------------------------------
-- The workstation host's own tables: users, system parameters, saved query
-- conditions and numbering rules with their counters.

-- FunctionCodes is a code list: each granted code followed by ';'.
-- Reference limits as stored with each visit's result, for the comparison of visits.
CREATE TABLE TJCheckResultLimits (
  BarID citext NOT NULL,
  ItemCode citext NOT NULL,
  TestID int NOT NULL DEFAULT 0,
  LowerLimit citext DEFAULT '',
  UpLimit citext DEFAULT '',
  CONSTRAINT PK_TJCheckResultLimits PRIMARY KEY (BarID, ItemCode, TestID)
);

-- Days allowed for a re-check, per hazard; the smallest of an examinee's hazards applies.
CREATE TABLE TJReCheckDeadline (
  HazardName citext NOT NULL CONSTRAINT PK_TJReCheckDeadline PRIMARY KEY,
  Days int NOT NULL CHECK (Days > 0)
);

-- Every re-check notice printed, and its delivery when entered.
CREATE TABLE TJReCheckNotice (
  ID int GENERATED BY DEFAULT AS IDENTITY NOT NULL CONSTRAINT PK_TJReCheckNotice PRIMARY KEY,
  FirstBarID citext NOT NULL,
  Copy citext NOT NULL DEFAULT '',
  Recipient citext NOT NULL DEFAULT '',
  Deadline timestamp,
  PrintedAt timestamp NOT NULL,
  PrintedBy citext NOT NULL DEFAULT '',
  DeliveredAt timestamp,
  DeliveredHow citext NOT NULL DEFAULT ''
);
CREATE INDEX IX_TJReCheckNotice_FirstBarID ON TJReCheckNotice (FirstBarID);

-- First visits whose re-check will not happen, with the reason.
CREATE TABLE TJReCheckWaiver (
  FirstBarID citext NOT NULL CONSTRAINT PK_TJReCheckWaiver PRIMARY KEY,
  Reason citext NOT NULL DEFAULT '',
  Note citext NOT NULL DEFAULT '',
  RecordedAt timestamp NOT NULL,
  RecordedBy citext NOT NULL DEFAULT ''
);

CREATE TABLE HostUsers (
  UserName citext NOT NULL PRIMARY KEY,
  AccountValue citext NULL,
  FunctionCodes citext NOT NULL DEFAULT '',
  -- A salted PBKDF2-SHA256 hash of the password and its salt (host/HostPassword.h);
  -- a user without them cannot log in at the workstation. Compared exactly.
  PasswordHash varchar(200) NULL,
  PasswordSalt varchar(64) NULL
);

CREATE TABLE HostSysParams (
  ParamOrder int NOT NULL PRIMARY KEY,
  ParamName citext NOT NULL,
  ParamValue citext NOT NULL DEFAULT ''
);

-- Empty: no result is handed to an interface procedure until a site sets it.
INSERT INTO HostSysParams (ParamOrder, ParamName, ParamValue) VALUES (1, 'BInterfaceDataBase', '');

CREATE TABLE HostQueries (
  UserName citext NOT NULL,
  QuerySource citext NOT NULL,
  QueryName citext NOT NULL,
  QuerySQL citext NOT NULL DEFAULT '',
  DispOrder int NOT NULL DEFAULT 0,
  PRIMARY KEY (UserName, QuerySource, QueryName)
);

CREATE TABLE HostNumberRules (
  RuleNo int NOT NULL PRIMARY KEY,
  RuleName citext NOT NULL DEFAULT ''
);

-- FieldKind 1 fixed text (FieldFormat), 2 date (FieldFormat such as yyMMdd),
-- 4 sequence; MaskPositions lists the positions, each followed by ';', whose text
-- a sequence field's mask keeps.
CREATE TABLE HostNumberFields (
  RuleNo int NOT NULL,
  Position int NOT NULL,
  CalcOrder int NOT NULL DEFAULT 0,
  FieldLength int NOT NULL DEFAULT 0,
  FieldKind int NOT NULL DEFAULT 1,
  FieldFormat citext NOT NULL DEFAULT '',
  MaskPositions citext NOT NULL DEFAULT '',
  PRIMARY KEY (RuleNo, Position)
);

-- CounterValue: the last sequence value drawn under the mask.
CREATE TABLE HostSeqCounters (
  CounterMask citext NOT NULL PRIMARY KEY,
  CounterValue int NOT NULL DEFAULT 0
);

-- Rule 15, the bar codes of visits: yyMMdd and a 4-digit sequence counted per day.
INSERT INTO HostNumberRules (RuleNo, RuleName) VALUES (15, 'BarID');
INSERT INTO HostNumberFields (RuleNo, Position, CalcOrder, FieldLength, FieldKind, FieldFormat,
                              MaskPositions)
VALUES (15, 1, 1, 6, 2, 'yyMMdd', ''), (15, 2, 2, 4, 4, '', '1;');

-- Query conditions the staff type or save run as this role (SET LOCAL ROLE in a
-- transaction the engine rolls back): it reads the examination tables and views and
-- nothing else, so a condition cannot reach the host's users, passwords or settings.
-- Roles belong to the server, not the database: one made by another database's
-- script is reused. The owner running this script must be allowed to take the role.
DO $$
DECLARE r record;
BEGIN
  BEGIN
    CREATE ROLE korva_condition NOLOGIN;
  EXCEPTION WHEN duplicate_object OR unique_violation THEN
    NULL;  -- made by another database's script, perhaps at the same moment
  END;
  IF NOT pg_has_role(current_user, 'korva_condition', 'MEMBER') THEN
    EXECUTE format('GRANT korva_condition TO %I', current_user);
  END IF;
  FOR r IN SELECT c.relname FROM pg_class c
           WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r', 'v')
             AND lower(c.relname) LIKE 'tj%' LOOP
    EXECUTE format('GRANT SELECT ON %I TO korva_condition', r.relname);
  END LOOP;
END $$;

-- The database is small enough to stay in the server's memory, where reading a row
-- through an index costs about what reading it in sequence does. Told so, the planner
-- joins an examinee's rows to the catalogue through the catalogue's keys instead of
-- hashing whole catalogue tables for every statement. Applies to later sessions; an
-- administrator's own setting for the database can replace it.
DO $$
BEGIN
  EXECUTE format('ALTER DATABASE %I SET random_page_cost = 1.1', current_database());
EXCEPTION WHEN insufficient_privilege THEN
  RAISE NOTICE 'random_page_cost left as it was: %', SQLERRM;
END $$;
