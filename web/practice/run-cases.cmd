@echo off
rem Runs your scanner on every case of this practice set, as the judge runs it: in the case's
rem folder, its standard input read from typed.txt (every byte the judge types), and keeps every
rem byte it writes (output.txt, error.txt) and its exit status (status.txt). Then drop this
rem folder, or a zip of it, on the page.
rem   run-cases PROGRAM [ARGUMENT...]     e.g. run-cases scanner.exe, run-cases python C:\work\scan.py
setlocal
set "here=%~dp0"
if "%~1"=="" (
  echo usage: run-cases PROGRAM [ARGUMENT...] 1>&2
  exit /b 2
)
rem A program named by a path is found again from each case's folder.
set "program=%~1"
if exist "%~1" set "program=%~f1"
set "arguments="
:arguments
shift
if "%~1"=="" goto run
set arguments=%arguments% %1
goto arguments
:run
set count=0
rem Each folder of a folder of cases, by a plain wildcard: cmd of every kind reads that alike.
pushd "%here%cases"
for /d %%g in (*) do call :group "%%g"
popd
echo %count% cases run; their outputs are in cases\*\*\output.txt.
echo Drop this folder (or a zip of it) on the page's practice set to judge them.
exit /b 0

:group
pushd "%~1"
for /d %%c in (*) do call :case "%%c"
popd
exit /b 0

rem One case, in its folder: what the program writes, and its exit status.
:case
if not exist "%~1\typed.txt" exit /b 0
pushd "%~1"
"%program%"%arguments% < typed.txt > output.txt 2> error.txt
> status.txt echo %errorlevel%
popd
set /a count+=1 > nul
exit /b 0
