-- The line's store, version 2: a record's session, tests and attempts put by one function, its
-- measurements then copied in by the program (COPY), for several records in one transaction.
-- Taking hundreds of measurements a session apart inside the server cost most of a push's time.
-- And each session's digest: what the summary reads of a record, a small part of a large one.

-- The record cut down to what the summary reads of it, in the record's own shape and text: the
-- summary from the store reads this and agrees with the folder's by the same code.
CREATE FUNCTION korvex_digest(doc jsonb) RETURNS jsonb
LANGUAGE sql IMMUTABLE AS $$
SELECT jsonb_build_object('runId', doc->'runId', 'start', doc->'start', 'lastUpdate', doc->'lastUpdate',
    'complete', doc->'complete', 'verdict', doc->'verdict',
    'board', jsonb_build_object('serial', doc#>'{board,serial}', 'host', doc#>'{board,host}',
        'model', doc#>'{board,model}'),
    'tests', coalesce((SELECT jsonb_agg(jsonb_build_object('title', t->'title', 'outcome', t->'outcome',
            'attempts', coalesce((SELECT jsonb_agg(jsonb_build_object('outcome', a->'outcome') ORDER BY j)
                FROM jsonb_array_elements(t->'attempts') WITH ORDINALITY AS x(a, j)), '[]'::jsonb)) ORDER BY i)
        FROM jsonb_array_elements(doc->'tests') WITH ORDINALITY AS y(t, i)), '[]'::jsonb))
$$;

-- Kept as text: the summary reads it whole, and a hundred thousand jsonb values made text again
-- took most of its time.
ALTER TABLE board_session ADD COLUMN digest text;
UPDATE board_session SET digest = korvex_digest(record)::text;
ALTER TABLE board_session ALTER COLUMN digest SET NOT NULL;

-- Superseded by korvex_put_session, and it would leave the digest out.
DROP FUNCTION korvex_put_record(jsonb, text, text);

-- As korvex_put_record, without the measurements: the caller copies in those of each record this
-- returned 'added' or 'replaced' for (the last such of a run id, when one transaction holds two
-- records of one session), within the same transaction.
CREATE FUNCTION korvex_put_session(doc jsonb, exact_text text, file text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    id uuid := (doc->>'runId')::uuid;
    existed boolean;
    put boolean;
BEGIN
    SELECT true INTO existed FROM board_session WHERE run_id = id;
    INSERT INTO board_session AS s (run_id, station_host, login, software_name, software_version,
        library_file, board_host, model, serial, channels, start_time, last_update, end_time,
        complete, verdict, options, source_file, record, record_text, digest)
    VALUES (id, doc#>>'{station,hostName}', doc#>>'{station,login}', doc#>>'{software,name}',
        doc#>>'{software,version}', doc#>>'{station,library}', doc#>>'{board,host}',
        doc#>>'{board,model}', doc#>>'{board,serial}', (doc#>>'{board,profile,channels}')::integer,
        (doc->>'start')::timestamptz, (doc->>'lastUpdate')::timestamptz, (doc->>'end')::timestamptz,
        (doc->>'complete')::boolean, doc->>'verdict',
        (SELECT a->'options' FROM jsonb_array_elements(doc->'tests') WITH ORDINALITY AS t(test, i),
             jsonb_array_elements(t.test->'attempts') WITH ORDINALITY AS x(a, j)
         WHERE a ? 'options' ORDER BY a->>'start' DESC, i DESC, j DESC LIMIT 1),
        file, doc, exact_text, korvex_digest(doc)::text)
    ON CONFLICT (run_id) DO UPDATE SET station_host = excluded.station_host, login = excluded.login,
        software_name = excluded.software_name, software_version = excluded.software_version,
        library_file = excluded.library_file, board_host = excluded.board_host,
        model = excluded.model, serial = excluded.serial, channels = excluded.channels,
        start_time = excluded.start_time, last_update = excluded.last_update,
        end_time = excluded.end_time, complete = excluded.complete, verdict = excluded.verdict,
        options = excluded.options, source_file = excluded.source_file, record = excluded.record,
        record_text = excluded.record_text, digest = excluded.digest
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
    RETURN CASE WHEN existed THEN 'replaced' ELSE 'added' END;
END;
$$;

-- The whole record compressed with lz4 where the server was built with it: the default's
-- compression took as long as the rest of a session's put. Rows already there stay as they are.
DO $$
BEGIN
    ALTER TABLE board_session ALTER COLUMN record SET COMPRESSION lz4,
        ALTER COLUMN record_text SET COMPRESSION lz4, ALTER COLUMN digest SET COMPRESSION lz4;
EXCEPTION WHEN feature_not_supported THEN
    NULL;
END;
$$;
