-- Project chat: channels (public, private, direct), messages with drawing locations,
-- reactions and agents' pin drafts; mentions may name the project's member groups.

create table if not exists public.channels (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  name text not null check (char_length(name) between 1 and 40),
  topic text,
  kind text not null default 'public' check (kind in ('public', 'private')),
  is_dm boolean not null default false,
  dm_key text,
  is_default boolean not null default false,
  archived_at timestamptz,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  check (is_dm = (dm_key is not null)),
  check (not (is_default and (is_dm or archived_at is not null)))
);
create unique index if not exists channels_one_default on public.channels (project_id) where is_default;
create unique index if not exists channels_dm_key on public.channels (project_id, dm_key) where is_dm;
create index if not exists channels_project on public.channels (project_id, name);

create table if not exists public.channel_members (
  channel_id uuid not null references public.channels (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  last_read_at timestamptz,
  primary key (channel_id, user_id)
);
create index if not exists channel_members_user on public.channel_members (user_id, project_id);

create table if not exists public.messages (
  id uuid primary key default gen_random_uuid(),
  channel_id uuid not null references public.channels (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  body text not null check (char_length(body) between 1 and 8000),
  author uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  edited_at timestamptz,
  deleted_at timestamptz
);
create index if not exists messages_channel on public.messages (channel_id, created_at desc);
create index if not exists messages_project on public.messages (project_id, created_at desc);

create table if not exists public.message_drawing_refs (
  id uuid primary key default gen_random_uuid(),
  message_id uuid not null references public.messages (id) on delete cascade,
  channel_id uuid not null references public.channels (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  chain_id uuid not null references public.sheets (id) on delete cascade,
  sheet_id uuid not null references public.sheets (id) on delete cascade,
  page_index integer not null check (page_index >= 0),
  pin_x double precision not null,
  pin_y double precision not null,
  label text check (char_length(label) <= 200),
  ann_id text check (ann_id ~ '^[A-Za-z0-9][A-Za-z0-9._:-]{0,127}$')
);
create index if not exists message_drawing_refs_channel on public.message_drawing_refs (channel_id);
create index if not exists message_drawing_refs_message on public.message_drawing_refs (message_id);

create table if not exists public.message_reactions (
  id uuid primary key default gen_random_uuid(),
  message_id uuid not null references public.messages (id) on delete cascade,
  channel_id uuid not null references public.channels (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  emoji text not null check (emoji in ('👍', '❤️', '😂', '🎉', '😮', '😢', '🙏', '✅', '👀', '🔥')),
  created_at timestamptz not null default now(),
  unique (message_id, user_id, emoji)
);
create index if not exists message_reactions_channel on public.message_reactions (channel_id);

create table if not exists public.chat_pin_drafts (
  draft_id uuid primary key default gen_random_uuid(),
  channel_id uuid not null references public.channels (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  chain_id uuid not null references public.sheets (id) on delete cascade,
  sheet_id uuid not null references public.sheets (id) on delete cascade,
  page_index integer not null check (page_index >= 0),
  pin_x double precision not null,
  pin_y double precision not null,
  ann_id text check (ann_id ~ '^[A-Za-z0-9][A-Za-z0-9._:-]{0,127}$'),
  body text not null check (char_length(body) between 1 and 8000),
  status text not null default 'draft' check (status in ('draft', 'posted', 'discarded')),
  message_id uuid references public.messages (id) on delete set null,
  created_at timestamptz not null default now(),
  expires_at timestamptz not null default now() + interval '7 days'
);
create index if not exists chat_pin_drafts_channel on public.chat_pin_drafts (channel_id, created_at);

-- Who reads a channel: an active member of its project, and for a private or direct channel
-- one of its members.
create or replace function public.channel_readable_by(p_channel uuid, p_user uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (
    select 1 from public.channels c
     where c.id = p_channel
       and public.is_active_project_member(c.project_id, p_user)
       and ((c.kind = 'public' and not c.is_dm)
            or exists (select 1 from public.channel_members m where m.channel_id = c.id and m.user_id = p_user)))
$$;

create or replace function public.can_read_channel(p_channel uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select auth.uid() is not null and public.channel_readable_by(p_channel, auth.uid())
$$;

create or replace function public.channel_project_of(p_channel uuid) returns uuid
language sql stable security definer set search_path = public, pg_temp as $$
  select c.project_id from public.channels c where c.id = p_channel
$$;

-- Every project has one default channel, never archived.
create or replace function public.ensure_default_channel(p_project uuid) returns void
language sql volatile security definer set search_path = public, pg_temp as $$
  insert into public.channels (project_id, name, kind, is_default)
  select p_project, '일반', 'public', true
   where not exists (select 1 from public.channels c where c.project_id = p_project and c.is_default)
$$;

create or replace function public.projects_default_channel() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  perform public.ensure_default_channel(new.id);
  return null;
end $$;
drop trigger if exists projects_default_channel on public.projects;
create trigger projects_default_channel after insert on public.projects
  for each row execute function public.projects_default_channel();
select public.ensure_default_channel(p.id) from public.projects p;

-- A client creates public or private channels by name; the rest of a new row is the server's.
create or replace function public.channels_before_write() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  if current_user not in ('authenticated', 'anon') then
    return new;
  end if;
  if tg_op = 'INSERT' then
    new.id := gen_random_uuid();
    new.name := btrim(new.name);
    new.is_dm := false;
    new.dm_key := null;
    new.is_default := false;
    new.archived_at := null;
    new.created_by := auth.uid();
    new.created_at := now();
  elsif old.is_default and new.archived_at is not null then
    raise exception '기본 채널은 보관할 수 없습니다' using errcode = '22023';
  end if;
  return new;
end $$;
drop trigger if exists channels_before_write on public.channels;
create trigger channels_before_write before insert or update on public.channels
  for each row execute function public.channels_before_write();

-- The creator of a private channel is its first member.
create or replace function public.channels_after_insert() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if new.kind = 'private' and not new.is_dm and new.created_by is not null then
    insert into public.channel_members (channel_id, user_id, project_id)
    values (new.id, new.created_by, new.project_id) on conflict do nothing;
  end if;
  return null;
end $$;
drop trigger if exists channels_after_insert on public.channels;
create trigger channels_after_insert after insert on public.channels
  for each row execute function public.channels_after_insert();

-- Chat rows take their channel's project (and a message's channel) and the caller as
-- author, whatever the client sent.
create or replace function public.chat_child_before_insert() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_message public.messages;
  v_sheet public.sheets;
begin
  if tg_table_name = 'messages' then
    new.id := gen_random_uuid();
    new.created_at := now();
    new.edited_at := null;
    new.deleted_at := null;
    -- Only the service role (no signed-in caller) names an author of its own.
    new.author := coalesce(auth.uid(), new.author);
    new.project_id := public.channel_project_of(new.channel_id);
    return new;
  end if;
  select * into v_message from public.messages m where m.id = new.message_id;
  new.channel_id := v_message.channel_id;
  new.project_id := v_message.project_id;
  if tg_table_name = 'message_reactions' then
    new.id := gen_random_uuid();
    new.user_id := coalesce(auth.uid(), new.user_id);
    new.created_at := now();
  else
    new.id := gen_random_uuid();
    select * into v_sheet from public.sheets s where s.id = new.sheet_id;
    if not found or v_sheet.project_id is distinct from v_message.project_id then
      raise exception '이 프로젝트의 도면이 아닙니다' using errcode = '22023';
    end if;
    if new.page_index is null or new.page_index < 0 or new.page_index >= v_sheet.page_count then
      raise exception 'page % is outside the sheet''s % pages', new.page_index, v_sheet.page_count using errcode = '22023';
    end if;
    if new.pin_x is null or new.pin_y is null or new.pin_x = 'NaN' or new.pin_y = 'NaN'
       or abs(new.pin_x) = 'Infinity' or abs(new.pin_y) = 'Infinity' then
      raise exception 'the pin needs a finite position' using errcode = '22023';
    end if;
    new.chain_id := public.sheet_chain_of(v_sheet);
  end if;
  return new;
end $$;
drop trigger if exists messages_before_insert on public.messages;
create trigger messages_before_insert before insert on public.messages
  for each row execute function public.chat_child_before_insert();
drop trigger if exists message_drawing_refs_before_insert on public.message_drawing_refs;
create trigger message_drawing_refs_before_insert before insert on public.message_drawing_refs
  for each row execute function public.chat_child_before_insert();
drop trigger if exists message_reactions_before_insert on public.message_reactions;
create trigger message_reactions_before_insert before insert on public.message_reactions
  for each row execute function public.chat_child_before_insert();

-- Mentions name members or groups; a group stands for its members.
create or replace function public.mentioned_users(p_project uuid, p_body text) returns uuid[]
language sql stable security definer set search_path = public, pg_temp as $$
  select coalesce(array_agg(distinct u), '{}') from (
    select unnest(public.mentioned_ids(p_body)) as u
    union
    select gm.user_id from public.project_group_members gm
     where gm.project_id = p_project and gm.group_id = any (public.mentioned_ids(p_body))
  ) m
  where not exists (select 1 from public.project_groups g where g.id = m.u)
$$;

-- A direct message tells its peer; a mention tells the named members who read the channel.
create or replace function public.messages_notify() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_channel public.channels;
  v_targets jsonb := jsonb_build_object('channel_id', new.channel_id, 'message_id', new.id);
  v_readers uuid[];
begin
  select * into v_channel from public.channels c where c.id = new.channel_id;
  if v_channel.is_dm then
    perform public.notify(string_to_array(v_channel.dm_key, '|')::uuid[], 'dm', new.project_id,
                          'messages:' || new.id, v_targets, new.author);
    return null;
  end if;
  select coalesce(array_agg(u), '{}') into v_readers
    from unnest(public.mentioned_users(new.project_id, new.body)) u
   where public.channel_readable_by(new.channel_id, u);
  perform public.notify(v_readers, 'mention', new.project_id, 'messages:' || new.id, v_targets, new.author);
  return null;
end $$;
drop trigger if exists messages_notify on public.messages;
create trigger messages_notify after insert on public.messages
  for each row execute function public.messages_notify();

create or replace function public.create_or_get_dm(p_peer uuid, p_project uuid) returns uuid
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_me uuid := auth.uid();
  v_key text;
  v_id uuid;
begin
  if v_me is null or not public.is_active_project_member(p_project, v_me) then
    raise exception '프로젝트 멤버만 DM을 열 수 있습니다' using errcode = '42501';
  end if;
  if p_peer is null or p_peer = v_me or not public.is_active_project_member(p_project, p_peer) then
    raise exception 'the peer must be another active member of the project' using errcode = '22023';
  end if;
  v_key := least(v_me::text, p_peer::text) || '|' || greatest(v_me::text, p_peer::text);
  insert into public.channels (project_id, name, kind, is_dm, dm_key, created_by)
  values (p_project, 'dm', 'private', true, v_key, v_me)
  on conflict (project_id, dm_key) where is_dm do nothing;
  select c.id into v_id from public.channels c where c.project_id = p_project and c.is_dm and c.dm_key = v_key;
  insert into public.channel_members (channel_id, user_id, project_id)
  values (v_id, v_me, p_project), (v_id, p_peer, p_project) on conflict do nothing;
  return v_id;
end $$;

-- Marks a channel read for the caller. A public channel gains the caller's row; a private
-- one is never joined this way.
create or replace function public.mark_channel_read(p_channel uuid) returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
begin
  if not public.can_read_channel(p_channel) then
    raise exception 'channel not found' using errcode = 'P0002';
  end if;
  insert into public.channel_members (channel_id, user_id, project_id, last_read_at)
  values (p_channel, auth.uid(), public.channel_project_of(p_channel), now())
  on conflict (channel_id, user_id) do update set last_read_at = excluded.last_read_at;
end $$;

-- A message and its drawing location land together or not at all.
create or replace function public.post_message_with_drawing_ref(p_channel uuid, p_body text, p_ref jsonb)
returns public.messages
language plpgsql volatile security invoker set search_path = public, pg_temp as $$
declare
  v_message public.messages;
begin
  insert into public.messages (channel_id, body) values (p_channel, p_body)
  returning * into v_message;
  insert into public.message_drawing_refs (message_id, channel_id, project_id, chain_id, sheet_id, page_index, pin_x, pin_y,
                                           label, ann_id)
  values (v_message.id, v_message.channel_id, v_message.project_id, (p_ref ->> 'sheet_id')::uuid,
          (p_ref ->> 'sheet_id')::uuid, (p_ref ->> 'page_index')::integer, (p_ref ->> 'pin_x')::double precision,
          (p_ref ->> 'pin_y')::double precision, p_ref ->> 'label', p_ref ->> 'ann_id');
  return v_message;
end $$;

create or replace function public.locked_open_pin_draft(p_draft uuid) returns public.chat_pin_drafts
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_draft public.chat_pin_drafts;
begin
  select * into v_draft from public.chat_pin_drafts d where d.draft_id = p_draft for update;
  if not found or not public.can_read_channel(v_draft.channel_id) then
    raise exception 'draft not found' using errcode = 'P0002';
  end if;
  if v_draft.status <> 'draft' or v_draft.expires_at <= now() then
    raise exception '이미 처리되었거나 만료된 초안입니다' using errcode = '22023';
  end if;
  return v_draft;
end $$;

create or replace function public.post_chat_pin_draft(p_draft_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_draft public.chat_pin_drafts := public.locked_open_pin_draft(p_draft_id);
  v_message public.messages;
begin
  if (select c.archived_at from public.channels c where c.id = v_draft.channel_id) is not null then
    raise exception '보관된 채널입니다' using errcode = '22023';
  end if;
  insert into public.messages (channel_id, project_id, body, author)
  values (v_draft.channel_id, v_draft.project_id, v_draft.body, auth.uid()) returning * into v_message;
  insert into public.message_drawing_refs (message_id, sheet_id, chain_id, page_index, pin_x, pin_y, ann_id)
  values (v_message.id, v_draft.sheet_id, v_draft.chain_id, v_draft.page_index, v_draft.pin_x, v_draft.pin_y,
          v_draft.ann_id);
  update public.chat_pin_drafts d set status = 'posted', message_id = v_message.id where d.draft_id = p_draft_id;
  return jsonb_build_object('message_id', v_message.id, 'draft_id', p_draft_id);
end $$;

create or replace function public.discard_chat_pin_draft(p_draft_id uuid) returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
begin
  perform public.locked_open_pin_draft(p_draft_id);
  update public.chat_pin_drafts d set status = 'discarded' where d.draft_id = p_draft_id;
end $$;

alter table public.channels enable row level security;
alter table public.channel_members enable row level security;
alter table public.messages enable row level security;
alter table public.message_drawing_refs enable row level security;
alter table public.message_reactions enable row level security;
alter table public.chat_pin_drafts enable row level security;

drop policy if exists channels_read on public.channels;
-- Read from the row itself: a channel being inserted is not yet there to be looked up.
create policy channels_read on public.channels for select to authenticated
  using (public.is_active_project_member(project_id, auth.uid())
         and ((kind = 'public' and not is_dm) or created_by = auth.uid()
              or exists (select 1 from public.channel_members m where m.channel_id = id and m.user_id = auth.uid())));
drop policy if exists channels_create on public.channels;
create policy channels_create on public.channels for insert to authenticated
  with check (public.has_project_permission(project_id, 'uploadSheets'));
drop policy if exists channels_archive on public.channels;
create policy channels_archive on public.channels for update to authenticated
  using (not is_dm and public.has_project_permission(project_id, 'uploadSheets') and public.can_read_channel(id));

drop policy if exists channel_members_read on public.channel_members;
create policy channel_members_read on public.channel_members for select to authenticated
  using (public.can_read_channel(channel_id));

drop policy if exists messages_read on public.messages;
create policy messages_read on public.messages for select to authenticated using (public.can_read_channel(channel_id));
drop policy if exists messages_post on public.messages;
create policy messages_post on public.messages for insert to authenticated
  with check (author = auth.uid() and public.can_read_channel(channel_id)
              and (select c.archived_at from public.channels c where c.id = channel_id) is null);

drop policy if exists message_drawing_refs_read on public.message_drawing_refs;
create policy message_drawing_refs_read on public.message_drawing_refs for select to authenticated
  using (public.can_read_channel(channel_id));
drop policy if exists message_drawing_refs_add on public.message_drawing_refs;
create policy message_drawing_refs_add on public.message_drawing_refs for insert to authenticated
  with check (exists (select 1 from public.messages m where m.id = message_id and m.author = auth.uid()));

drop policy if exists message_reactions_read on public.message_reactions;
create policy message_reactions_read on public.message_reactions for select to authenticated
  using (public.can_read_channel(channel_id));
drop policy if exists message_reactions_add on public.message_reactions;
create policy message_reactions_add on public.message_reactions for insert to authenticated
  with check (user_id = auth.uid() and public.can_read_channel(channel_id));
drop policy if exists message_reactions_remove on public.message_reactions;
create policy message_reactions_remove on public.message_reactions for delete to authenticated
  using (user_id = auth.uid());

drop policy if exists chat_pin_drafts_read on public.chat_pin_drafts;
create policy chat_pin_drafts_read on public.chat_pin_drafts for select to authenticated
  using (expires_at > now() and public.can_read_channel(channel_id));

revoke all on public.channels, public.channel_members,
  public.messages, public.message_drawing_refs, public.message_reactions, public.chat_pin_drafts
  from public, anon, authenticated;
grant select on public.channels, public.channel_members, public.messages, public.message_drawing_refs,
  public.message_reactions, public.chat_pin_drafts to authenticated;
grant insert (project_id, name, topic, kind) on public.channels to authenticated;
grant update (archived_at) on public.channels to authenticated;
grant insert (channel_id, project_id, body) on public.messages to authenticated;
grant insert (message_id, channel_id, project_id, chain_id, sheet_id, page_index, pin_x, pin_y, label, ann_id)
  on public.message_drawing_refs to authenticated;
grant insert (message_id, channel_id, project_id, user_id, emoji), delete on public.message_reactions to authenticated;
grant all on public.channels, public.channel_members,
  public.messages, public.message_drawing_refs, public.message_reactions, public.chat_pin_drafts to service_role;

select realtime.enable_capture('public.messages', array['id', 'channel_id', 'project_id']);
select realtime.enable_capture('public.message_reactions', array['id', 'message_id', 'channel_id']);
select realtime.enable_capture('public.chat_pin_drafts', array['draft_id', 'channel_id']);

revoke execute on function public.channel_readable_by(uuid, uuid), public.channel_project_of(uuid),
  public.ensure_default_channel(uuid), public.projects_default_channel(), public.channels_before_write(),
  public.channels_after_insert(), public.chat_child_before_insert(),
  public.mentioned_users(uuid, text), public.messages_notify(), public.locked_open_pin_draft(uuid)
  from public, anon, authenticated;
revoke execute on function public.can_read_channel(uuid), public.create_or_get_dm(uuid, uuid),
  public.mark_channel_read(uuid), public.post_message_with_drawing_ref(uuid, text, jsonb),
  public.post_chat_pin_draft(uuid), public.discard_chat_pin_draft(uuid)
  from public, anon;
grant execute on function public.can_read_channel(uuid), public.create_or_get_dm(uuid, uuid),
  public.mark_channel_read(uuid), public.post_message_with_drawing_ref(uuid, text, jsonb),
  public.post_chat_pin_draft(uuid), public.discard_chat_pin_draft(uuid)
  to authenticated, service_role;
