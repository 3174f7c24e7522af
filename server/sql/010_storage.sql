-- Object storage: one row per stored object; its bytes live in the data folder under the
-- row's version id. Row-level security on storage.objects decides every read and write; the
-- migrations that own a path prefix add the policies for it (the first segment of a name is
-- the project or organisation id), so without a policy only the service role gets through.

create schema if not exists storage;
grant usage on schema storage to anon, authenticated, service_role;

create table if not exists storage.buckets (
  id text primary key,
  name text not null unique,
  public boolean not null default false,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
insert into storage.buckets (id, name) values ('drawings', 'drawings') on conflict do nothing;

create table if not exists storage.objects (
  id uuid primary key default gen_random_uuid(),
  bucket_id text not null references storage.buckets (id),
  name text not null,
  owner uuid,
  version uuid not null,
  metadata jsonb not null default '{}',
  user_metadata jsonb,
  path_tokens text[] generated always as (string_to_array(name, '/')) stored,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  last_accessed_at timestamptz not null default now(),
  unique (bucket_id, name)
);
create index if not exists objects_bucket_name_pattern on storage.objects (bucket_id, name text_pattern_ops);

alter table storage.objects enable row level security;
alter table storage.buckets enable row level security;
drop policy if exists buckets_readable on storage.buckets;
create policy buckets_readable on storage.buckets for select using (true);
grant select on storage.buckets to anon, authenticated, service_role;
grant select, insert, update, delete on storage.objects to anon, authenticated, service_role;

-- Files whose row was replaced or removed; the server unlinks them after the commit. A crash
-- in between only delays the unlink to the next sweep.
create table if not exists storage.retired_files (
  bucket_id text not null,
  version uuid primary key,
  retired_at timestamptz not null default now()
);
revoke all on storage.retired_files from public;

create or replace function storage.retire_file() returns trigger
language plpgsql security definer set search_path = pg_catalog as $$
begin
  if tg_op = 'DELETE' or old.version is distinct from new.version then
    insert into storage.retired_files (bucket_id, version) values (old.bucket_id, old.version)
    on conflict do nothing;
  end if;
  return null;
end
$$;
drop trigger if exists objects_retire_file on storage.objects;
create trigger objects_retire_file after update or delete on storage.objects
  for each row execute function storage.retire_file();

-- Helpers for policies, as the usual storage policies are written:
-- (storage.foldername(name))[1] is the first folder of an object name.
create or replace function storage.foldername(name text) returns text[]
language sql immutable as $$
  select (string_to_array(name, '/'))[1:greatest(cardinality(string_to_array(name, '/')) - 1, 0)]
$$;
create or replace function storage.filename(name text) returns text
language sql immutable as $$
  select (string_to_array(name, '/'))[cardinality(string_to_array(name, '/'))]
$$;
create or replace function storage.extension(name text) returns text
language sql immutable as $$
  select case when storage.filename(name) like '%.%'
              then lower(regexp_replace(storage.filename(name), '^.*\.', '')) else '' end
$$;
grant execute on function storage.foldername(text), storage.filename(text), storage.extension(text)
  to anon, authenticated, service_role;
