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

-- A reaction's removal reaches the members of its project, as every chat deletion does.
select realtime.enable_capture('public.message_reactions', array['id', 'message_id', 'channel_id', 'project_id']);
