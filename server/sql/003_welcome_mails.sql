-- One welcome mail per account.
create table if not exists auth.welcome_mails (
  user_id uuid primary key references auth.users (id) on delete cascade,
  sent_at timestamptz not null default now()
);
