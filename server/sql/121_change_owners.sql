-- Rows that belong to one user (a bell's notifications) name their owner column: the change
-- feed then reads a change back only for that user's subscribers, and row-level security
-- still decides for them. Every other subscriber of an unfiltered channel is skipped at once.

create table if not exists realtime.change_owners (
  relid regclass primary key,
  owner_column text not null
);
revoke all on realtime.change_owners from public;

create or replace function realtime.register_change_owner(p_table regclass, p_column text) returns void
language plpgsql as $$
begin
  if not exists (select 1 from pg_attribute a where a.attrelid = p_table and a.attname = p_column and not a.attisdropped) then
    raise exception 'table % has no column %', p_table, p_column;
  end if;
  insert into realtime.change_owners (relid, owner_column) values (p_table, p_column)
  on conflict (relid) do update set owner_column = excluded.owner_column;
end
$$;
revoke execute on function realtime.register_change_owner(regclass, text) from public;

create or replace function realtime.capture_change() returns trigger
language plpgsql security definer set search_path = pg_catalog as $$
declare
  v_columns jsonb;
  v_primary_key jsonb;
  v_old jsonb;
  v_owner text;
begin
  select o.owner_column into v_owner from realtime.change_owners o where o.relid::oid = tg_relid;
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
    'owner_column', v_owner)::text);
  return null;
end
$$;

select realtime.register_change_owner('public.notifications', 'user_id');
