program primes;
(* Lists the primes below a bound by striking out their multiples. *)
const
  limit = 100;
  title = 'Primes below 100';
type
  flags = array[2..limit] of boolean;
  counter = record
    found, largest: integer
  end;
var
  sieve: flags;
  total: counter;
  i, j: integer;
  ratio: real;

function isqrt(n: integer): integer;
var r: integer;
begin
  r := 0;
  while (r + 1) * (r + 1) <= n do r := r + 1;
  isqrt := r
end;

procedure strike(step: integer);
var k: integer;
begin
  k := step * step;
  repeat
    sieve[k] := false;
    k := k + step
  until k > limit
end;

begin
  writeln(title);
  for i := 2 to limit do sieve[i] := true;
  for i := 2 to isqrt(limit) do
    if sieve[i] then strike(i);
  total.found := 0;
  for j := limit downto 2 do
    if sieve[j] and not (j mod 2 = 0) or (j = 2) then
    begin
      total.found := total.found + 1;
      if total.largest < j then total.largest := j
    end;
  ratio := total.found / 1.0e2;
  case total.found of
    25: writeln('as expected', ratio);
    0: writeln('none')
  end
end.
