program errors;
(* Every kind of lexical error, and the rule that keeps marks apart. *)
var s: integer;
begin
  s := 2147483647;  (* the largest integer is fine *)
  s := 2147483648;  (* one more is error 21 *)
  s := 0000000000000001;
  s := 1e309 + 0.1e309;
  s := '' + '';
  s := a $ b % c @ d;
  s := x ? y ! z _ w;
  s := {braces} ~ ^ "quoted";
  s := 'café' ; (* a byte above 127 is fine inside quotes *)
  s := café ;
  s := $$$$  $
end.
