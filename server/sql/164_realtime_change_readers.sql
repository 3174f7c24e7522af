-- Who among a change's subscribers may see it, decided in one statement for all of them: the
-- row is read back by its key as each caller in turn, so row-level security decides as it does
-- for their own reads. A deleted row cannot be read back: a role in its old record's project
-- decides, and a row without one reaches only the service. A caller refused the table itself
-- (no grant) is refused its rows. Returns the positions (from 0) of the callers who may see it.
-- The feed calls it as the owner; no API role may switch roles through it.
create or replace function realtime.change_readers(p_change jsonb, p_callers jsonb)
returns setof integer
language plpgsql set search_path = pg_catalog as $$
declare
  v_deleted boolean := p_change ->> 'type' = 'DELETE';
  v_project uuid;
  v_table text;
  v_check text;
  v_caller jsonb;
  v_position integer := -1;
  v_readable boolean;
begin
  if v_deleted then
    v_project := case when jsonb_typeof(p_change -> 'old_record' -> 'project_id') = 'string'
                      then (p_change -> 'old_record' ->> 'project_id')::uuid end;
  else
    v_table := format('%I.%I', p_change ->> 'schema', p_change ->> 'table');
    select 'select exists (select 1 from ' || v_table || ' t where ' ||
           string_agg(format('t.%1$I = (jsonb_populate_record(null::%2$s, $1)).%1$I', key, v_table), ' and ') || ')'
      into v_check
      from jsonb_array_elements_text(p_change -> 'primary_key') key;
    if v_check is null then
      return;
    end if;
  end if;
  for v_caller in select value from jsonb_array_elements(p_callers) loop
    v_position := v_position + 1;
    if v_caller ->> 'role' is null or v_caller ->> 'role' not in ('anon', 'authenticated', 'service_role') then
      raise exception 'role is not allowed' using errcode = '28000';
    end if;
    perform set_config('role', v_caller ->> 'role', true),
            set_config('request.jwt.claims', coalesce(v_caller ->> 'claims', '{}'), true),
            set_config('request.jwt.claim.sub', coalesce(v_caller ->> 'sub', ''), true),
            set_config('request.jwt.claim.role', v_caller ->> 'role', true);
    begin
      if not v_deleted then
        execute v_check into v_readable using p_change -> 'record';
      elsif v_caller ->> 'role' = 'service_role' then
        v_readable := true;
      else
        v_readable := v_project is not null and public.project_role(v_project) is not null;
      end if;
    exception when insufficient_privilege then
      v_readable := false;
    end;
    perform set_config('role', 'none', true);
    if v_readable then
      return next v_position;
    end if;
  end loop;
end
$$;
revoke execute on function realtime.change_readers(jsonb, jsonb) from public;

-- Tables whose rows' visibility depends only on a few columns (their scope) and the reader's
-- rights name those columns: the feed then keeps what it decided per reader and scope for a
-- few seconds, and forgets a reader's decisions as soon as their rights change (below).
create table if not exists realtime.change_scopes (
  relid regclass primary key,
  columns text[] not null check (cardinality(columns) > 0)
);
revoke all on realtime.change_scopes from public;

create or replace function realtime.register_change_scope(p_table regclass, p_columns text[]) returns void
language plpgsql as $$
begin
  if exists (select 1 from unnest(p_columns) c
              where not exists (select 1 from pg_attribute a
                                 where a.attrelid = p_table and a.attname = c and not a.attisdropped)) then
    raise exception 'table % lacks one of the columns %', p_table, p_columns;
  end if;
  insert into realtime.change_scopes (relid, columns) values (p_table, p_columns)
  on conflict (relid) do update set columns = excluded.columns;
end
$$;
revoke execute on function realtime.register_change_scope(regclass, text[]) from public;

create or replace function realtime.capture_change() returns trigger
language plpgsql security definer set search_path = pg_catalog as $$
declare
  v_columns jsonb;
  v_primary_key jsonb;
  v_old jsonb;
  v_owner text;
  v_scope text[];
begin
  select o.owner_column into v_owner from realtime.change_owners o where o.relid::oid = tg_relid;
  select s.columns into v_scope from realtime.change_scopes s where s.relid::oid = tg_relid;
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
    'old_record', v_old,
    'owner_column', v_owner,
    'scope_columns', to_jsonb(v_scope))::text);
  return null;
end
$$;

-- Who reads a chat row is who reads its channel.
select realtime.register_change_scope('public.messages', array['channel_id']);
select realtime.register_change_scope('public.message_reactions', array['channel_id']);

-- A reaction's removal reaches the members of its project, as every chat deletion does.
select realtime.enable_capture('public.message_reactions', array['id', 'message_id', 'channel_id', 'project_id']);

-- Gaining rights is a rights change too (the feed's kept decisions include refusals), and so
-- are a private channel's members coming and going.
create or replace function realtime.announce_rights_change() returns trigger
language plpgsql security definer set search_path = pg_catalog as $$
begin
  perform realtime.send_notification('norvane_realtime_rights',
    jsonb_build_object('user', coalesce(to_jsonb(old), to_jsonb(new)) ->> tg_argv[0])::text);
  return null;
end
$$;
revoke execute on function realtime.announce_rights_change() from public;

drop trigger if exists realtime_rights_added on public.project_members;
create trigger realtime_rights_added after insert on public.project_members
  for each row execute function realtime.announce_rights_change('user_id');
drop trigger if exists realtime_channel_rights on public.channel_members;
create trigger realtime_channel_rights after insert or delete on public.channel_members
  for each row execute function realtime.announce_rights_change('user_id');
