-- Realtime: table-change capture, notifications too large for NOTIFY, and who may join and
-- send on private channels.

create schema if not exists realtime;
grant usage on schema realtime to anon, authenticated, service_role;

-- NOTIFY payloads are limited to 8000 bytes; larger ones are parked here and the
-- notification carries only the row id. Servers delete what they have read after a while.
create table if not exists realtime.messages (
  id bigint generated always as identity primary key,
  channel text not null,
  payload text not null,
  created_at timestamptz not null default now()
);
revoke all on realtime.messages from public;

create or replace function realtime.send_notification(p_channel text, p_payload text) returns void
language plpgsql security definer set search_path = pg_catalog as $$
declare
  v_id bigint;
begin
  if octet_length(p_payload) <= 7900 then
    perform pg_notify(p_channel, p_payload);
  else
    insert into realtime.messages (channel, payload) values (p_channel, p_payload) returning id into v_id;
    perform pg_notify(p_channel, json_build_object('overflow', v_id)::text);
  end if;
end
$$;
revoke execute on function realtime.send_notification(text, text) from public;

-- Row trigger of captured tables. Notifications are delivered at commit, so a rolled-back
-- change is never seen. Subscribers only get a change after the server has checked that they
-- may read the row.
create or replace function realtime.capture_change() returns trigger
language plpgsql security definer set search_path = pg_catalog as $$
declare
  v_columns jsonb;
  v_primary_key jsonb;
  v_old jsonb;
begin
  select coalesce(jsonb_agg(jsonb_build_object('name', a.attname, 'type', t.typname) order by a.attnum), '[]')
    into v_columns
    from pg_attribute a join pg_type t on t.oid = a.atttypid
   where a.attrelid = tg_relid and a.attnum > 0 and not a.attisdropped;
  select coalesce(jsonb_agg(a.attname order by k.ord), '[]')
    into v_primary_key
    from pg_index i
    cross join lateral unnest(i.indkey) with ordinality as k (attnum, ord)
    join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum
   where i.indrelid = tg_relid and i.indisprimary;
  if tg_op <> 'INSERT' then
    v_old := to_jsonb(old);
    -- Tables may keep old records to a few columns (tg_argv), so a change never carries what
    -- a row held before it became unreadable.
    if tg_nargs > 0 then
      select coalesce(jsonb_object_agg(key, value), '{}') into v_old
        from jsonb_each(v_old) where key = any (tg_argv);
    end if;
  end if;
  perform realtime.send_notification('norvane_realtime_changes', jsonb_build_object(
    'schema', tg_table_schema,
    'table', tg_table_name,
    'type', tg_op,
    'commit_timestamp', to_char(clock_timestamp() at time zone 'utc', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'),
    'columns', v_columns,
    'primary_key', v_primary_key,
    'record', case when tg_op = 'DELETE' then null else to_jsonb(new) end,
    'old_record', v_old)::text);
  return null;
end
$$;

-- The convention for every migration whose table feeds postgres_changes subscriptions:
--   select realtime.enable_capture('public.markups');
-- The table needs a primary key: deliveries are checked by reading the row back by it.
-- p_old_columns, when given, are the only columns old records carry:
--   select realtime.enable_capture('public.markups', array['id']);
create or replace function realtime.enable_capture(p_table regclass, p_old_columns text[] default null)
returns void
language plpgsql as $$
declare
  v_arguments text := '';
begin
  if not exists (select 1 from pg_index where indrelid = p_table and indisprimary) then
    raise exception 'table % has no primary key', p_table;
  end if;
  if p_old_columns is not null then
    select string_agg(quote_literal(c), ', ') into v_arguments from unnest(p_old_columns) c;
  end if;
  execute format('drop trigger if exists realtime_capture on %s', p_table);
  execute format('create trigger realtime_capture after insert or update or delete on %s '
                 'for each row execute function realtime.capture_change(%s)', p_table,
                 coalesce(v_arguments, ''));
end
$$;
revoke execute on function realtime.enable_capture(regclass, text[]) from public;

-- Private channels: the rule with the longest matching topic prefix decides. Later migrations
-- register their topics next to their row-level security, for example
--   select realtime.register_topic_rule('collab:sheet:', 'public.collab_sheet_can_join',
--                                       'public.collab_sheet_can_send');
-- Rule functions take the topic (text) and return boolean; they run as the caller. A rule
-- without a send function lets whoever may join also send. A send function may take the event
-- name as a second argument ("presence" for presence); the rule then lists the events it tells
-- apart (send_events), which the server asks about at join and token refresh. Other events are
-- asked with a null event.
create table if not exists realtime.topic_rules (
  prefix text primary key check (prefix <> ''),
  can_join regproc not null,
  can_send regproc,
  send_events text[]
);
grant select on realtime.topic_rules to anon, authenticated, service_role;

create or replace function realtime.register_topic_rule(p_prefix text, p_can_join regproc,
                                                        p_can_send regproc default null,
                                                        p_send_events text[] default null)
returns void language sql as $$
  insert into realtime.topic_rules (prefix, can_join, can_send, send_events)
  values (p_prefix, p_can_join, p_can_send, p_send_events)
  on conflict (prefix) do update
    set can_join = excluded.can_join, can_send = excluded.can_send, send_events = excluded.send_events
$$;
revoke execute on function realtime.register_topic_rule(text, regproc, regproc, text[]) from public;

create or replace function realtime.topic_rule_for(p_topic text) returns realtime.topic_rules
language sql stable set search_path = pg_catalog as $$
  select * from realtime.topic_rules where starts_with(p_topic, prefix) order by length(prefix) desc limit 1
$$;

create or replace function realtime.topic_allows(p_topic text, p_send boolean, p_event text default null)
returns boolean
language plpgsql stable set search_path = pg_catalog as $$
declare
  v_rule realtime.topic_rules;
  v_function regproc;
  v_allowed boolean;
begin
  if auth.role() = 'service_role' then
    return true;
  end if;
  if auth.role() is distinct from 'authenticated' or auth.uid() is null then
    return false;
  end if;
  v_rule := realtime.topic_rule_for(p_topic);
  if v_rule.prefix is null then
    return false;
  end if;
  v_function := case when p_send then coalesce(v_rule.can_send, v_rule.can_join) else v_rule.can_join end;
  if (select pronargs from pg_proc where oid = v_function) = 2 then
    execute format('select %s($1, $2)', v_function) using p_topic, p_event into v_allowed;
  else
    execute format('select %s($1)', v_function) using p_topic into v_allowed;
  end if;
  return coalesce(v_allowed, false);
end
$$;

create or replace function public.realtime_can_join(topic text) returns boolean
language sql stable as $$ select realtime.topic_allows(topic, false) $$;
create or replace function public.realtime_can_send(topic text) returns boolean
language sql stable as $$ select realtime.topic_allows(topic, true) $$;

-- What the caller may send, per event the topic's rule names: {"event": true|false, ...}.
create or replace function public.realtime_send_events(topic text) returns jsonb
language sql stable as $$
  select coalesce(jsonb_object_agg(e, realtime.topic_allows(topic, true, e)), '{}')
    from unnest((realtime.topic_rule_for(topic)).send_events) e
$$;
