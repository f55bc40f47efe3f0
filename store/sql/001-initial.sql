-- The line's store, version 1: one row per board session (the latest state its station recorded),
-- its tests, their attempts and each measurement, and the whole record beside them. Applied once
-- by korvextest-records db-init, inside its transaction.

CREATE TABLE board_session (
    run_id uuid PRIMARY KEY,
    station_host text NOT NULL,
    login text NOT NULL,
    software_name text NOT NULL,
    software_version text NOT NULL,
    library_file text NOT NULL,
    board_host text NOT NULL,
    model text,  -- null until the session's Barcode test wrote it
    serial text, -- likewise
    channels integer NOT NULL,
    start_time timestamptz NOT NULL,
    last_update timestamptz NOT NULL,
    end_time timestamptz, -- null while the session was open
    complete boolean NOT NULL,
    verdict text NOT NULL,
    -- The operator's options as the session's last attempt that kept them began (null: none kept).
    options jsonb,
    source_file text NOT NULL, -- the record's file, relative to the results folder it came from
    record jsonb NOT NULL,
    -- The record's exact text, kept only when the record holds a NUL character: neither jsonb nor
    -- text holds one, so record and the columns above have U+FFFD in its place.
    record_text text
);
CREATE INDEX board_session_serial ON board_session (serial);
CREATE INDEX board_session_start ON board_session (start_time);
CREATE INDEX board_session_station ON board_session (station_host, start_time);

CREATE TABLE session_test (
    run_id uuid NOT NULL REFERENCES board_session ON DELETE CASCADE,
    panel integer NOT NULL,
    title text NOT NULL,
    outcome text NOT NULL, -- the last attempt's, NOT_RUN without one
    PRIMARY KEY (run_id, panel)
);
CREATE INDEX session_test_title ON session_test (title, outcome);

CREATE TABLE test_attempt (
    run_id uuid NOT NULL,
    panel integer NOT NULL,
    attempt integer NOT NULL, -- 1 for the first
    start_time timestamptz NOT NULL,
    end_time timestamptz,
    started_by text NOT NULL,
    outcome text NOT NULL,
    not_applicable_reason text,
    options jsonb,
    lines text[] NOT NULL,
    PRIMARY KEY (run_id, panel, attempt),
    FOREIGN KEY (run_id, panel) REFERENCES session_test ON DELETE CASCADE
);

CREATE TABLE measurement (
    run_id uuid NOT NULL,
    panel integer NOT NULL,
    attempt integer NOT NULL,
    position integer NOT NULL, -- its place in the attempt, from 1
    name text NOT NULL,
    value double precision, -- null: it could not be read
    unit text NOT NULL,
    low double precision, -- null: no limit on this side
    high double precision,
    outcome text NOT NULL, -- PASS or FAIL
    PRIMARY KEY (run_id, panel, attempt, position)
);
CREATE INDEX measurement_name ON measurement (name);

-- A measurement goes with its attempt. Not a foreign key: its check on every row halved the rate
-- of a push (hundreds of measurements a session); a statement's deleted attempts take theirs along.
CREATE FUNCTION korvex_drop_measurements() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM measurement m USING gone g
    WHERE m.run_id = g.run_id AND m.panel = g.panel AND m.attempt = g.attempt;
    RETURN NULL;
END;
$$;
CREATE TRIGGER test_attempt_gone AFTER DELETE ON test_attempt REFERENCING OLD TABLE AS gone
    FOR EACH STATEMENT EXECUTE FUNCTION korvex_drop_measurements();

-- One record in: a new run id is added, a later lastUpdate replaces the session with its tests,
-- an equal or earlier one changes nothing. Returns 'added', 'replaced' or 'kept'. The row lock of
-- the upsert orders two stations' (or two pushes') writes of one session.
CREATE FUNCTION korvex_put_record(doc jsonb, exact_text text, file text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    id uuid := (doc->>'runId')::uuid;
    existed boolean;
    put boolean;
BEGIN
    SELECT true INTO existed FROM board_session WHERE run_id = id;
    INSERT INTO board_session AS s (run_id, station_host, login, software_name, software_version,
        library_file, board_host, model, serial, channels, start_time, last_update, end_time,
        complete, verdict, options, source_file, record, record_text)
    VALUES (id, doc#>>'{station,hostName}', doc#>>'{station,login}', doc#>>'{software,name}',
        doc#>>'{software,version}', doc#>>'{station,library}', doc#>>'{board,host}',
        doc#>>'{board,model}', doc#>>'{board,serial}', (doc#>>'{board,profile,channels}')::integer,
        (doc->>'start')::timestamptz, (doc->>'lastUpdate')::timestamptz, (doc->>'end')::timestamptz,
        (doc->>'complete')::boolean, doc->>'verdict',
        (SELECT a->'options' FROM jsonb_array_elements(doc->'tests') WITH ORDINALITY AS t(test, i),
             jsonb_array_elements(t.test->'attempts') WITH ORDINALITY AS x(a, j)
         WHERE a ? 'options' ORDER BY a->>'start' DESC, i DESC, j DESC LIMIT 1),
        file, doc, exact_text)
    ON CONFLICT (run_id) DO UPDATE SET station_host = excluded.station_host, login = excluded.login,
        software_name = excluded.software_name, software_version = excluded.software_version,
        library_file = excluded.library_file, board_host = excluded.board_host,
        model = excluded.model, serial = excluded.serial, channels = excluded.channels,
        start_time = excluded.start_time, last_update = excluded.last_update,
        end_time = excluded.end_time, complete = excluded.complete, verdict = excluded.verdict,
        options = excluded.options, source_file = excluded.source_file, record = excluded.record,
        record_text = excluded.record_text
    WHERE s.last_update < excluded.last_update
    RETURNING true INTO put;
    IF put IS NULL THEN
        RETURN 'kept';
    END IF;
    DELETE FROM session_test WHERE run_id = id;
    INSERT INTO session_test (run_id, panel, title, outcome)
    SELECT id, (test->>'panel')::integer, test->>'title', test->>'outcome'
    FROM jsonb_array_elements(doc->'tests') AS test;
    INSERT INTO test_attempt (run_id, panel, attempt, start_time, end_time, started_by, outcome,
        not_applicable_reason, options, lines)
    SELECT id, (test->>'panel')::integer, j::integer, (a->>'start')::timestamptz,
        (a->>'end')::timestamptz, a->>'startedBy', a->>'outcome', a->>'notApplicableReason',
        a->'options', ARRAY(SELECT jsonb_array_elements_text(a->'lines'))
    FROM jsonb_array_elements(doc->'tests') AS test,
        jsonb_array_elements(test->'attempts') WITH ORDINALITY AS x(a, j);
    INSERT INTO measurement (run_id, panel, attempt, position, name, value, unit, low, high, outcome)
    SELECT id, (test->>'panel')::integer, j::integer, k::integer, m->>'name',
        (m->>'value')::double precision, m->>'unit', (m->>'low')::double precision,
        (m->>'high')::double precision, CASE WHEN (m->>'pass')::boolean THEN 'PASS' ELSE 'FAIL' END
    FROM jsonb_array_elements(doc->'tests') AS test,
        jsonb_array_elements(test->'attempts') WITH ORDINALITY AS x(a, j),
        jsonb_array_elements(a->'measurements') WITH ORDINALITY AS y(m, k);
    RETURN CASE WHEN existed THEN 'replaced' ELSE 'added' END;
END;
$$;
